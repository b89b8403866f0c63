// Children that are waited for, on Windows: the test program started again as its own child.

#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/system.h"
#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

constexpr const wchar_t* sleep_variable = L"KORRIMAND_CHILD_SLEEPS";

// Runs only as the child of the test below, which sets the variable.
TEST(ChildProcessProbe, SleepsWhenAsked) {
  if (GetEnvironmentVariableW(sleep_variable, nullptr, 0) == 0) GTEST_SKIP() << "runs only as a child";
  std::this_thread::sleep_for(30s);
}

TEST(ChildProcess, ItsOutputGoesToTheFileAndItsExitCodeIsKept) {
  test::ScratchDir scratch;
  const auto output = scratch.path() / "child output.txt";
  auto child = start_child(*executable_path(), {"--gtest_filter=NoSuchTest.*"}, output);
  ASSERT_TRUE(child.has_value()) << child.error().render();
  EXPECT_EQ((*child)->wait(30s), 0);
  EXPECT_NE(scratch.read("child output.txt").find("Running 0 tests"), std::string::npos);
}

// GoogleTest's shard variables hidden while a child starts: a child that inherits them runs only
// its shard's part of its filter, which may be nothing at all.
class ShardVariablesHidden {
 public:
  ShardVariablesHidden() {
    for (auto& [name, value] : saved_) {
      std::array<wchar_t, 32> buffer{};
      const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length > 0 && length < buffer.size()) value = std::wstring(buffer.data(), length);
      SetEnvironmentVariableW(name, nullptr);
    }
  }
  ~ShardVariablesHidden() {
    for (const auto& [name, value] : saved_) {
      if (value) SetEnvironmentVariableW(name, value->c_str());
    }
  }
  ShardVariablesHidden(const ShardVariablesHidden&) = delete;
  ShardVariablesHidden& operator=(const ShardVariablesHidden&) = delete;

 private:
  std::array<std::pair<const wchar_t*, std::optional<std::wstring>>, 2> saved_{
      {{L"GTEST_SHARD_INDEX", std::nullopt}, {L"GTEST_TOTAL_SHARDS", std::nullopt}}};
};

TEST(ChildProcess, ATerminatedChildReportsWhatASigtermWould) {
  test::ScratchDir scratch;
  ASSERT_TRUE(SetEnvironmentVariableW(sleep_variable, L"1"));
  auto child = [&] {
    const ShardVariablesHidden unsharded;
    return start_child(*executable_path(), {"--gtest_filter=ChildProcessProbe.*"}, scratch.path() / "out.txt");
  }();
  SetEnvironmentVariableW(sleep_variable, nullptr);
  ASSERT_TRUE(child.has_value()) << child.error().render();
  EXPECT_EQ((*child)->wait(300ms), std::nullopt);
  (*child)->terminate();
  EXPECT_EQ((*child)->wait(10s), 143);
}

TEST(ChildProcess, AProgramThatIsNotThereSaysSo) {
  test::ScratchDir scratch;
  const auto missing = scratch.path() / "no-such-program.exe";
  const auto child = start_child(missing, {}, scratch.path() / "out.txt");
  ASSERT_FALSE(child.has_value());
  EXPECT_TRUE(child.error().render().starts_with("starting ")) << child.error().render();
}

}  // namespace
}  // namespace korrimand::platform
