// The calls the calendar needs on Windows: a program run to its end with its output collected (curl
// there), the offset from UTC at a local date, and a file kept to its owner.

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <chrono>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"
#include "support/scratch_dir.h"
#include "support/whole_file.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

bool private_file_under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(RunProgramWin32, CollectsBothOutputsAndTheExitCode) {
  const std::string argv[] = {"cmd.exe", "/c", "echo body& echo trouble 1>&2& exit 3"};
  const auto run = run_program(argv, 20s, 1024);
  ASSERT_TRUE(run) << run.error().render();
  EXPECT_EQ(run->output, "body\r\n");
  EXPECT_EQ(run->errors, "trouble \r\n");
  EXPECT_EQ(run->exit_code, 3);
  const std::string missing[] = {"korrimand-no-such-program.exe"};
  EXPECT_FALSE(run_program(missing, 5s, 10));
}

TEST(LocalOffsetWin32, IsWholeQuarterHoursWithinADay) {
  for (const std::int64_t wall : {1735732800LL, 1751371200LL, 253402257599LL}) {
    const auto offset = local_offset_at(wall);
    EXPECT_EQ(offset % 900, 0) << wall;
    EXPECT_LE(std::abs(offset), 14 * 3600) << wall;
  }
  EXPECT_EQ(local_offset_at(-20000000000LL), 0) << "before 1601";
}

TEST(KeepPrivateWin32, LeavesOneEntryForTheOwner) {
  test::ScratchDir scratch;
  scratch.write("deck-calendar.txt", "https://calendar.example/secret.ics\n");
  const auto file = scratch.path() / "deck-calendar.txt";
  const auto kept = keep_private(file);
  ASSERT_TRUE(kept) << kept.error().render();
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(file.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &list, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(list, nullptr);
  // Wine keeps no access list of its own for a file on a Unix file system: it answers with entries
  // made from the file's mode bits, so the single entry shows on Windows alone.
  if (!private_file_under_wine()) {
    EXPECT_EQ(list->AceCount, 1);
  }
  LocalFree(descriptor);
  EXPECT_EQ(read_file(file, test::whole_file).value_or(""), "https://calendar.example/secret.ics\n") << "the owner still reads it";
}

}  // namespace
}  // namespace korrimand::platform
