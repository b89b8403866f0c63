// The Windows readings, sampled as the tick samples them. Under Wine the processor, memory, disk
// space and uptime answer; PhysicalDrive0, the GPU and thermal counters and a battery usually do not,
// and are then absent: every reading is either in its range or absent, and nothing fails.

#include "platform/readings.h"

#include <thread>

#include <gtest/gtest.h>

#include "readings/metrics.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;

TEST(WindowsReadings, AreInRangeOrAbsent) {
  auto sources = platform::open_readings();
  Sampler sampler;
  for (int sample = 0; sample < 3; ++sample) {
    const auto now = ReadingClock::now();
    sample_fast(sampler, *sources, now);
    sample_slow(sampler, *sources, now);
    std::this_thread::sleep_for(100ms);  // enough for the counters to move
  }
  const auto raw = sources->read_fast();
  EXPECT_TRUE(raw.cpu);
  ASSERT_TRUE(raw.memory_load);
  EXPECT_LE(*raw.memory_load, 100);
  if (raw.network) {
    for (const auto& counters : *raw.network) EXPECT_FALSE(counters.name.empty());
  }
  if (raw.disk) {
    EXPECT_GE(raw.disk->query_time, raw.disk->busy_time);
  }

  const auto& fast = sampler.fast;
  EXPECT_GE(fast.cpu_usage, 0);
  EXPECT_LE(fast.cpu_usage, 100);
  EXPECT_LE(fast.net_down, 65535);
  EXPECT_LE(fast.net_up, 65535);
  EXPECT_GE(fast.disk_busy, 0);
  EXPECT_LE(fast.disk_busy, 100);
  if (fast.gpu_usage) {
    EXPECT_GE(*fast.gpu_usage, 0);
    EXPECT_LE(*fast.gpu_usage, 100);
  }
  if (fast.temperature) {
    EXPECT_GE(*fast.temperature, 1);
    EXPECT_LE(*fast.temperature, 150);
  }

  const auto& slow = sampler.slow;
  EXPECT_GT(slow.memory_total, 0u);
  EXPECT_LE(slow.memory_used, slow.memory_total);
  EXPECT_GT(slow.disk_total, 0u);
  EXPECT_LE(slow.disk_free, slow.disk_total);
  EXPECT_GT(slow.uptime_hours, 0);
  if (slow.battery_percent) {
    EXPECT_LE(*slow.battery_percent, 100);
    ASSERT_TRUE(slow.battery_status);
    EXPECT_TRUE(*slow.battery_status == "charging" || *slow.battery_status == "on battery") << *slow.battery_status;
  } else {
    EXPECT_FALSE(slow.battery_status);
  }
}

}  // namespace
}  // namespace korrimand
