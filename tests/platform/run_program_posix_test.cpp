// Programs run to their end with their output collected: what the calendar's fetch stands on.

#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

Result<ProgramRun> shell(const std::string& command, std::chrono::milliseconds limit = 10s, std::size_t most = 1024) {
  const std::string argv[] = {"sh", "-c", command};
  return run_program(argv, limit, most);
}

TEST(RunProgram, CollectsBothOutputsAndTheExitCode) {
  const auto run = shell("printf 'body\\0\\377'; printf 'trouble\\n' >&2; exit 3");
  ASSERT_TRUE(run) << run.error().render();
  EXPECT_EQ(run->output, std::string("body\0\xFF", 6));
  EXPECT_EQ(run->errors, "trouble\n");
  EXPECT_EQ(run->exit_code, 3);
  EXPECT_FALSE(run->output_cut);
}

TEST(RunProgram, KeepsAtMostTheLimitAndReadsTheRest) {
  // 200 kB on each: a program that could not write all of it would never end.
  const auto run = shell("head -c 200000 /dev/zero; head -c 200000 /dev/zero >&2", 10s, 1000);
  ASSERT_TRUE(run) << run.error().render();
  EXPECT_EQ(run->output.size(), 1000U);
  EXPECT_EQ(run->errors.size(), 1000U);
  EXPECT_TRUE(run->output_cut);
  EXPECT_EQ(run->exit_code, 0);
}

TEST(RunProgram, EndsAProgramThatRunsTooLongAndSaysWhenOneCannotStart) {
  const auto slow = shell("sleep 30", 300ms);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().render(), "sh did not end within 0 seconds");
  const std::string missing[] = {"korrimand-no-such-program"};
  const auto run = run_program(missing, 1s, 10);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().render(), "starting korrimand-no-such-program: No such file or directory");
}

}  // namespace
}  // namespace korrimand::platform
