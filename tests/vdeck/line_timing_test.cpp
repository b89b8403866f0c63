#include "vdeck/line_timing.h"

#include <gtest/gtest.h>

namespace korrimand::vdeck {
namespace {

TEST(LineTiming, WithoutALineBytesArriveWhenReadAndAnswersLeaveAtOnce) {
  LineTiming line(0, 0);
  EXPECT_EQ(line.arrival_due(1000, 100), 1000u);
  EXPECT_EQ(line.answer_due(1000, 100, 0), 1000u);
  EXPECT_EQ(line.answer_due(1000, 100, 5), 6000u);  // the slow fault alone
}

TEST(LineTiming, BytesArriveOneAfterAnotherAtTenBitsEach) {
  LineTiming line(10000, 0);  // 1 ms a byte
  EXPECT_EQ(line.arrival_due(0, 3), 3000u);
  EXPECT_EQ(line.arrival_due(1000, 2), 5000u);   // queued behind the first three
  EXPECT_EQ(line.arrival_due(9000, 1), 10000u);  // the line was free again
}

TEST(LineTiming, AnswersLeaveAfterTheTurnaroundAndBehindEachOther) {
  LineTiming line(10000, 2);
  const struct {
    std::uint64_t since_us;
    std::size_t bytes;
    std::uint32_t slow_ms;
    std::uint64_t due_us;
  } steps[] = {
      {0, 4, 0, 6000},       // 2 ms turnaround, 4 ms on the line
      {1000, 1, 0, 7000},    // ready at 3 ms, but the line is busy until 6 ms
      {20000, 2, 1, 25000},  // 1 ms slow fault, 2 ms turnaround, 2 ms on the line
  };
  for (const auto& [since_us, bytes, slow_ms, due_us] : steps) EXPECT_EQ(line.answer_due(since_us, bytes, slow_ms), due_us) << since_us;
}

TEST(LineTiming, ATurnaroundAloneDelaysWithoutALineRate) {
  LineTiming line(0, 3);
  EXPECT_EQ(line.answer_due(1000, 50, 0), 4000u);
  EXPECT_EQ(line.arrival_due(1000, 50), 1000u);
}

}  // namespace
}  // namespace korrimand::vdeck
