// Whole-file writes on Windows: a sibling flushed and moved over the target, never a device or a
// folder replaced.

#include "platform/files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "support/scratch_dir.h"
#include "support/whole_file.h"

namespace korrimand::platform {
namespace {

namespace fs = std::filesystem;

// Not "ReplaceFile": windows.h makes that name a macro.
class WholeFileWrite : public testing::Test {
 protected:
  test::ScratchDir scratch;
  fs::path at(const wchar_t* name) const { return scratch.path() / name; }
};

TEST_F(WholeFileWrite, WritesAMissingFileOrReplacesARegularOne) {
  ASSERT_TRUE(replace_file(at(L"new.txt"), "first"));
  EXPECT_EQ(scratch.read("new.txt"), "first");
  ASSERT_TRUE(replace_file(at(L"new.txt"), std::string("second\r\n\0bytes", 15)));
  EXPECT_EQ(scratch.read("new.txt"), std::string("second\r\n\0bytes", 15));  // bytes as given, no text mode
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);  // no temporary left
}

// Windows cannot rename over a file another program holds open (even one that shares deletion):
// the write fails with the system's reason, and the old content stays whole with no temporary left.
TEST_F(WholeFileWrite, AFileHeldOpenKeepsItsContentWhenItCannotBeReplaced) {
  scratch.write("held.json", "old");
  const HANDLE reader = CreateFileW(at(L"held.json").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const auto written = replace_file(at(L"held.json"), "new");
  CloseHandle(reader);
  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().render().empty());
  EXPECT_EQ(scratch.read("held.json"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

// Names outside the ANSI code page reach the W calls whole.
TEST_F(WholeFileWrite, KeepsANameOutsideTheCodePage) {
  const fs::path name = at(L"\u043f\u0440\u043e\u0444\u0438\u043b\u044c-\u2713.json");
  ASSERT_TRUE(replace_file(name, "bytes"));
  auto read = read_file(name, test::whole_file);
  ASSERT_TRUE(read) << read.error().render();
  EXPECT_EQ(*read, "bytes");
}

// A folder, or a device such as NUL or the console, never becomes a regular file.
TEST_F(WholeFileWrite, RefusesWhatIsNotARegularFile) {
  fs::create_directory(at(L"folder"));
  const struct {
    fs::path path;
    const char* message;
  } cases[] = {
      {at(L"folder"), "Access denied"},
      {L"NUL", "not a regular file; refusing to replace it"},
      {L"\\\\.\\NUL", "not a regular file; refusing to replace it"},
  };
  for (const auto& test : cases) {
    const auto written = replace_file(test.path, "bytes");
    ASSERT_FALSE(written) << test.path;
    EXPECT_EQ(written.error().render(), test.message) << test.path;
  }
  EXPECT_TRUE(fs::is_directory(at(L"folder")));
}

TEST(ReadFile, ReadsTheWholeFileOrSaysWhyNot) {
  test::ScratchDir scratch;
  std::string big(200000, 'x');
  big[123456] = '\n';
  scratch.write("big.bin", big);
  auto read = read_file(scratch.path() / "big.bin", test::whole_file);
  ASSERT_TRUE(read) << read.error().render();
  EXPECT_EQ(*read, big);
  const auto missing = read_file(scratch.path() / "missing.txt", test::whole_file);
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().render().empty());
}

// Only a regular file is read, and only up to its bound: a folder, a device or a named pipe (which
// would take its server's instance) is refused before anything is read.
TEST(ReadFile, ReadsOnlyARegularFileWithinItsBound) {
  test::ScratchDir scratch;
  fs::create_directory(scratch.path() / "folder");
  scratch.write("ten.txt", "0123456789");
  const HANDLE pipe = CreateNamedPipeW(LR"(\\.\pipe\korrimand-read-file-test)", PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0,
                                       0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const struct {
    fs::path path;
    std::uint64_t limit;
    const char* read;  ///< the content, or the error
  } cases[] = {
      {scratch.path() / "folder", 100, "Access denied"},
      {L"NUL", 100, "not a regular file"},
      {LR"(\\.\NUL)", 100, "not a regular file"},
      {LR"(\\.\pipe\korrimand-read-file-test)", 100, "not a regular file"},
      {scratch.path() / "ten.txt", 9, "larger than 9 bytes"},
      {scratch.path() / "ten.txt", 10, "0123456789"},
  };
  for (const auto& the_case : cases) {
    const auto read = read_file(the_case.path, the_case.limit);
    EXPECT_EQ(read ? *read : read.error().render(), the_case.read) << the_case.path;
  }
  // The pipe's one instance was never taken: a client still connects.
  const HANDLE client = CreateFileW(LR"(\\.\pipe\korrimand-read-file-test)", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  EXPECT_NE(client, INVALID_HANDLE_VALUE);
  if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  CloseHandle(pipe);
  EXPECT_EQ(read_file_start(scratch.path() / "ten.txt", 4).value_or("?"), "0123");
}

}  // namespace
}  // namespace korrimand::platform
