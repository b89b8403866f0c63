#pragma once
// The system readings: two raw samples make loads and rates. The fast record is renewed on every
// sample (once a second), the slow one at most every 10 seconds. Used by the daemon thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/readings.h"
#include "render/strip.h"

namespace korrimand {

using ReadingClock = std::chrono::steady_clock;

/// Renewed on every sample. Loads and rates are 0 until a source has been sampled twice.
struct FastReadings {
  int cpu_usage = 0;     ///< percent
  int memory_usage = 0;  ///< percent
  int net_down = 0;      ///< KiB/s, 0-65535
  int net_up = 0;        ///< KiB/s, 0-65535
  int disk_busy = 0;     ///< percent
  std::uint32_t disk_read = 0;   ///< KiB/s
  std::uint32_t disk_write = 0;  ///< KiB/s
  std::optional<double> gpu_usage;    ///< percent 0-100
  std::optional<double> temperature;  ///< degrees Celsius, the hottest sensor from 1 to 150
};

/// Renewed at most every 10 seconds.
struct SlowReadings {
  std::uint64_t memory_used = 0;   ///< MiB
  std::uint64_t memory_total = 0;  ///< MiB
  std::uint64_t disk_free = 0;     ///< GiB
  std::uint64_t disk_total = 0;    ///< GiB
  std::optional<double> disk_used;  ///< percent, known when the total is not 0
  double uptime_hours = 0;
  std::optional<int> battery_percent;
  std::optional<std::string> battery_status;  ///< "charging" or "on battery"
};

/// The two records with what the next sample's differences are taken against.
struct Sampler {
  FastReadings fast;
  SlowReadings slow;
  std::optional<platform::CpuTimes> cpu;
  std::optional<platform::DiskCounters> disk;
  std::optional<std::vector<platform::InterfaceCounters>> network;
  ReadingClock::time_point network_time;
  std::optional<ReadingClock::time_point> slow_time;
};

/// How far a counter moved from `previous` to `current`. A counter of fewer than 64 bits that went
/// back has wrapped; a 64-bit one that went back was reset (a source came or went), which is no
/// movement.
[[nodiscard]] std::uint64_t counter_delta(std::uint64_t previous, std::uint64_t current, int bits = 64);

/// Takes a raw fast sample taken at `now` into the fast record; a source that failed leaves its
/// fields as they were, an optional one becomes absent.
void take_fast(Sampler& sampler, const platform::FastSample& sample, ReadingClock::time_point now);

/// Takes a raw slow sample into the slow record.
void take_slow(Sampler& sampler, const platform::SlowSample& sample, ReadingClock::time_point now);

/// True on the first call and when 10 seconds or more have passed since the last slow sample.
[[nodiscard]] bool slow_due(const Sampler& sampler, ReadingClock::time_point now);

/// Reads the sources and takes the fast sample.
void sample_fast(Sampler& sampler, platform::ReadingSources& sources, ReadingClock::time_point now);

/// Reads the slow sources and takes them when they are due.
void sample_slow(Sampler& sampler, platform::ReadingSources& sources, ReadingClock::time_point now);

/// What the strip's four readings are encoded from.
[[nodiscard]] ReadingValues strip_values(const FastReadings& fast, const SlowReadings& slow);

}  // namespace korrimand
