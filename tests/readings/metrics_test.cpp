// Loads and rates from two raw samples: the first sample gives zeros, counters that wrap or go back
// never give a wild rate, and a failing source keeps its last value.

#include "readings/metrics.h"

#include <limits>

#include <gtest/gtest.h>

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using platform::FastSample;
using platform::SlowSample;

const ReadingClock::time_point first_sample_time{};

TEST(CounterDelta, ForwardWrappedAndReset) {
  struct Case {
    std::uint64_t previous, current;
    int bits;
    std::uint64_t delta;
  };
  const Case cases[] = {
      {5, 10, 64, 5},
      {7, 7, 64, 0},
      {10, 5, 64, 0},                           // a 64-bit counter that went back was reset
      {4'294'967'000, 204, 32, 500},            // 2^32 - 4294967000 = 296, plus 204
      {10, 5, 32, 4'294'967'291},               // 2^32 - 10 + 5
      {std::uint64_t{1} << 40, 5, 32, 0},       // not a 32-bit counter after all
      {std::numeric_limits<std::uint64_t>::max(), 3, 64, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(counter_delta(c.previous, c.current, c.bits), c.delta) << c.previous << " -> " << c.current << " in " << c.bits;
  }
}

FastSample cpu_sample(std::uint64_t busy, std::uint64_t idle) {
  FastSample sample;
  sample.cpu = platform::CpuTimes{busy, idle};
  return sample;
}

TEST(FastReadings, CpuLoadFromTheSecondSample) {
  Sampler sampler;
  take_fast(sampler, cpu_sample(5000, 15000), first_sample_time);
  EXPECT_EQ(sampler.fast.cpu_usage, 0);
  struct Step {
    std::uint64_t busy, idle;
    int load;
  };
  const Step steps[] = {
      {5400, 15600, 40},   // 400 busy of 1000
      {5400, 15600, 40},   // nothing moved: unchanged
      {5999, 15601, 99},   // 599 of 600, rounded down
      {100, 200, 99},      // counters reset: nothing moved, so unchanged
      {400, 300, 75},      // 300 of 400
      {400, 1300, 0},
      {401, 1699, 0},      // 1 of 400: 0.25 %
  };
  for (const auto& step : steps) {
    take_fast(sampler, cpu_sample(step.busy, step.idle), first_sample_time);
    EXPECT_EQ(sampler.fast.cpu_usage, step.load) << step.busy << "/" << step.idle;
  }
}

FastSample network_sample(std::vector<platform::InterfaceCounters> interfaces) {
  FastSample sample;
  sample.network = std::move(interfaces);
  return sample;
}

TEST(FastReadings, NetworkRatesMatchInterfacesByName) {
  Sampler sampler;
  take_fast(sampler, network_sample({{"eth0", 1'000'000, 50'000}, {"wlan0", 9'000'000, 900}}), first_sample_time);
  EXPECT_EQ(sampler.fast.net_down, 0);
  EXPECT_EQ(sampler.fast.net_up, 0);
  struct Step {
    std::vector<platform::InterfaceCounters> interfaces;
    std::chrono::milliseconds after;
    int down, up;
  };
  const Step steps[] = {
      // 2 s: eth0 614400 and 20480 bytes, wlan0 204800 and 0: (819200 / 2 / 1024, 20480 / 2 / 1024)
      {{{"eth0", 1'614'400, 70'480}, {"wlan0", 9'204'800, 900}}, 2000ms, 400, 10},
      // wlan0 went down: only eth0's 102400 bytes in 1 s count, not the sum falling by wlan0's count
      {{{"eth0", 1'716'800, 70'480}}, 1000ms, 100, 0},
      // wlan0 back with fresh counters: nothing to compare it with yet
      {{{"eth0", 1'716'800, 71'504}, {"wlan0", 10, 10}}, 1000ms, 0, 1},
      // eth0's driver reset its counters: no movement rather than a wild rate
      {{{"eth0", 0, 0}, {"wlan0", 1034, 10}}, 1000ms, 1, 0},
      // 1 GiB in half a second is clamped to 65535 KiB/s
      {{{"eth0", 1ull << 30, 1ull << 30}, {"wlan0", 1034, 10}}, 500ms, 65535, 65535},
      // two samples at the same instant count as 1 ms apart: 1024 bytes in 0.001 s
      {{{"eth0", (1ull << 30) + 1024, 1ull << 30}, {"wlan0", 1034, 10}}, 0ms, 1000, 0},
  };
  auto now = first_sample_time;
  for (const auto& step : steps) {
    now += step.after;
    take_fast(sampler, network_sample(step.interfaces), now);
    EXPECT_EQ(sampler.fast.net_down, step.down) << step.interfaces.front().received;
    EXPECT_EQ(sampler.fast.net_up, step.up) << step.interfaces.front().sent;
  }
}

FastSample disk_sample(std::uint64_t read, std::uint64_t written, std::uint64_t busy, std::uint64_t query, int bits = 64) {
  FastSample sample;
  sample.disk = platform::DiskCounters{read, written, busy, query, bits};
  return sample;
}

TEST(FastReadings, DiskBusyAndRatesOverTheQueryTime) {
  Sampler sampler;
  take_fast(sampler, disk_sample(0, 0, 0, 10'000), first_sample_time);
  EXPECT_EQ(sampler.fast.disk_busy, 0);
  struct Step {
    FastSample sample;
    int busy;
    std::uint32_t read, write;
  };
  const Step steps[] = {
      // 2000 ms: busy 500 ms (idle 1500: 100 - 75), 2 MiB read, 200 MiB written
      {disk_sample(2 << 20, 200 << 20, 500, 12'000), 25, 1024, 102400},
      // busier than the clock (requests overlapping): 100 %
      {disk_sample(2 << 20, 200 << 20, 2000, 13'000), 100, 0, 0},
      // 1 ms of 3: idle 2, 100 - 66
      {disk_sample(2 << 20, 200 << 20, 2001, 13'003), 34, 0, 0},
      // the clock did not advance: the busy percent stays
      {disk_sample(2 << 20, 200 << 20, 2001, 13'003), 34, 0, 0},
  };
  for (const auto& step : steps) {
    take_fast(sampler, step.sample, first_sample_time);
    EXPECT_EQ(sampler.fast.disk_busy, step.busy) << step.sample.disk->busy_time;
    EXPECT_EQ(sampler.fast.disk_read, step.read) << step.sample.disk->busy_time;
    EXPECT_EQ(sampler.fast.disk_write, step.write) << step.sample.disk->busy_time;
  }
}

TEST(FastReadings, ADiskBusyTimeOf32BitsWraps) {
  Sampler sampler;
  take_fast(sampler, disk_sample(0, 0, 4'294'967'000, 5'000'000'000, 32), first_sample_time);
  take_fast(sampler, disk_sample(0, 0, 204, 5'000'001'000, 32), first_sample_time);  // 500 ms of 1000
  EXPECT_EQ(sampler.fast.disk_busy, 50);
}

TEST(FastReadings, GpuAndTemperatureAreThisSamplesOrAbsent) {
  struct Case {
    std::optional<double> gpu;
    std::vector<double> temperatures;
    std::optional<double> gpu_usage;
    std::optional<double> temperature;
  };
  const Case cases[] = {
      {37.5, {45.0, 61.5, 50.0}, 37.5, 61.5},
      {140.0, {1.0}, 100.0, 1.0},                 // both ends of the sensor range count
      {-3.0, {150.0, 0.5}, 0.0, 150.0},
      {std::nullopt, {}, std::nullopt, std::nullopt},
      {std::nullopt, {-273.15, 226.85}, std::nullopt, std::nullopt},  // zones reporting 0 K and 500 K
      {0.0, {0.99, 150.01, 20.0}, 0.0, 20.0},
  };
  Sampler sampler;
  for (const auto& c : cases) {
    FastSample sample;
    sample.gpu_load = c.gpu;
    sample.temperatures = c.temperatures;
    take_fast(sampler, sample, first_sample_time);
    EXPECT_EQ(sampler.fast.gpu_usage, c.gpu_usage) << c.gpu.value_or(-1);
    EXPECT_EQ(sampler.fast.temperature, c.temperature) << c.temperatures.size();
  }
}

TEST(FastReadings, AFailingSourceKeepsItsLastValue) {
  Sampler sampler;
  FastSample full = cpu_sample(100, 100);
  full.memory_load = 130;  // capped
  full.network = std::vector<platform::InterfaceCounters>{{"eth0", 0, 0}};
  take_fast(sampler, full, first_sample_time);
  full.cpu = platform::CpuTimes{200, 300};  // 100 of 300
  full.network = std::vector<platform::InterfaceCounters>{{"eth0", 2048, 1024}};
  take_fast(sampler, full, first_sample_time + 1s);
  ASSERT_EQ(sampler.fast.cpu_usage, 33);
  ASSERT_EQ(sampler.fast.memory_usage, 100);
  ASSERT_EQ(sampler.fast.net_down, 2);

  take_fast(sampler, FastSample{}, first_sample_time + 2s);
  EXPECT_EQ(sampler.fast.cpu_usage, 33);
  EXPECT_EQ(sampler.fast.memory_usage, 100);
  EXPECT_EQ(sampler.fast.net_down, 2);
  EXPECT_EQ(sampler.fast.net_up, 1);
  // The next success is compared with the last one that worked: 100 of 200 since the first sample + 1 s.
  full.cpu = platform::CpuTimes{300, 400};
  take_fast(sampler, full, first_sample_time + 3s);
  EXPECT_EQ(sampler.fast.cpu_usage, 50);
}

TEST(SlowReadings, SizesInMebiAndGibibytesWithTheBattery) {
  SlowSample sample;
  sample.memory = platform::MemorySize{16'000ull << 20, (4'000ull << 20) + 12345};
  sample.disk = platform::DiskSpace{(120ull << 30) + 5, 480ull << 30};
  sample.battery = platform::Battery{85, false};
  sample.uptime_ms = 5'400'000;
  Sampler sampler;
  take_slow(sampler, sample, first_sample_time);
  const auto& slow = sampler.slow;
  EXPECT_EQ(slow.memory_total, 16'000u);
  EXPECT_EQ(slow.memory_used, 11'999u);  // 12000 MiB less 12345 bytes, shifted
  EXPECT_EQ(slow.disk_free, 120u);
  EXPECT_EQ(slow.disk_total, 480u);
  ASSERT_TRUE(slow.disk_used);
  EXPECT_NEAR(*slow.disk_used, 75.0, 1e-6);
  EXPECT_DOUBLE_EQ(slow.uptime_hours, 1.5);
  EXPECT_EQ(slow.battery_percent, 85);
  EXPECT_EQ(slow.battery_status, "on battery");

  sample.battery = platform::Battery{100, true};
  sample.disk = platform::DiskSpace{0, 0};
  take_slow(sampler, sample, first_sample_time);
  EXPECT_EQ(slow.battery_status, "charging");
  EXPECT_FALSE(slow.disk_used);

  // The battery is optional and goes; the sizes are kept from the last sample.
  take_slow(sampler, SlowSample{}, first_sample_time);
  EXPECT_FALSE(slow.battery_percent);
  EXPECT_FALSE(slow.battery_status);
  EXPECT_EQ(slow.memory_total, 16'000u);
  EXPECT_DOUBLE_EQ(slow.uptime_hours, 1.5);
}

TEST(SlowReadings, DueOnTheFirstCallThenEveryTenSeconds) {
  Sampler sampler;
  EXPECT_TRUE(slow_due(sampler, first_sample_time));
  take_slow(sampler, SlowSample{}, first_sample_time);
  EXPECT_FALSE(slow_due(sampler, first_sample_time + 9999ms));
  EXPECT_TRUE(slow_due(sampler, first_sample_time + 10s));
}

// The records through encode_reading, as the strip shows them.
TEST(StripValues, AbsentReadingsShowAsUnavailable) {
  Sampler sampler;
  sampler.fast.cpu_usage = 42;
  sampler.fast.net_down = 12000;
  sampler.slow.disk_free = 100;
  sampler.slow.disk_total = 400;
  const auto values = strip_values(sampler.fast, sampler.slow);
  const auto text = [&](Reading reading) {
    const auto bytes = encode_reading(reading, values);
    return std::string(bytes.begin() + 2, bytes.end());
  };
  EXPECT_EQ(text(Reading::cpu), " 42% ");
  EXPECT_EQ(text(Reading::down), "  11M");
  EXPECT_EQ(text(Reading::disk_used), " 75% ");
  EXPECT_EQ(text(Reading::battery), "   --");
  EXPECT_EQ(text(Reading::gpu), "   --");
  EXPECT_EQ(text(Reading::temp), "   --");
  sampler.slow.battery_percent = 64;
  EXPECT_EQ(encode_reading(Reading::battery, strip_values(sampler.fast, sampler.slow))[1], 64);
}

}  // namespace
}  // namespace korrimand
