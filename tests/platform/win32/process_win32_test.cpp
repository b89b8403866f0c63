// Detached starts on Windows: the program runs on its own with its arguments as given.

#include "platform/process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

bool appears_within(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > 0) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// cmd's copy reads its two paths back from the command line we built: spaces and a quote-free
// name survive the quoting only when it follows the C runtime's rules.
TEST(StartDetached, StartsAProgramFoundOnThePathWithItsArguments) {
  test::ScratchDir scratch;
  scratch.write("source file.txt", "copied");
  const auto source = (scratch.path() / "source file.txt").string();
  const auto target = scratch.path() / "target file.txt";
  const std::string argv[] = {"cmd.exe", "/c", "copy", source, target.string()};
  const auto started = start_detached(argv);
  ASSERT_TRUE(started) << started.error().render();
  ASSERT_TRUE(appears_within(target, 20s));
  EXPECT_EQ(scratch.read("target file.txt"), "copied");
}

TEST(StartDetached, SaysWhichProgramCouldNotStart) {
  const std::string argv[] = {"korrimand-no-such-program.exe"};
  const auto started = start_detached(argv);
  ASSERT_FALSE(started);
  const auto message = started.error().render();
  EXPECT_TRUE(message.starts_with("starting korrimand-no-such-program.exe: ")) << message;
  EXPECT_FALSE(start_detached({}));
}

}  // namespace
}  // namespace korrimand::platform
