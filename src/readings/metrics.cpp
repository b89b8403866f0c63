/*
 * Turns raw platform samples into the fast and slow reading records held in a Sampler. Each take_
 * function diffs a new counter sample against the one kept from the previous call, so a source's
 * first sample only stores its counters and sets no load or rate. sample_fast reads and takes on
 * every call. sample_slow reads the slow sources only when slow_due allows it, and take_slow
 * stamps slow_time. strip_values then picks the strip's fields out of both records.
 */
#include "readings/metrics.h"

#include <algorithm>
#include <limits>
#include <map>

namespace korrimand {
namespace {

using namespace std::chrono_literals;

constexpr auto slow_interval = 10s;

// Bytes over seconds as KiB/s, clamped to `most`.
std::uint64_t kib_per_second(std::uint64_t bytes, double seconds, std::uint64_t most) {
  // The 1 ms floor keeps a zero interval from dividing by zero. For example, 2,097,152 bytes over
  // 2 s is 1024 KiB/s.
  const double rate = static_cast<double>(bytes) / std::max(seconds, 0.001) / 1024;
  return rate >= static_cast<double>(most) ? most : static_cast<std::uint64_t>(rate);
}

void take_cpu(Sampler& sampler, const platform::CpuTimes& times) {
  if (sampler.cpu) {
    const auto busy = counter_delta(sampler.cpu->busy, times.busy);
    const auto idle = counter_delta(sampler.cpu->idle, times.idle);
    // Busy 30 and idle 70 ticks give 30 %. When neither counter moved, the previous figure stays.
    if (busy + idle != 0) sampler.fast.cpu_usage = static_cast<int>(std::min<std::uint64_t>(busy * 100 / (busy + idle), 100));
  }
  sampler.cpu = times;
}

// Interfaces are matched by name, so one that goes down or comes up between two samples moves
// nothing, rather than the sum jumping by its whole count.
void take_network(Sampler& sampler, const std::vector<platform::InterfaceCounters>& interfaces,
                  ReadingClock::time_point now) {
  if (sampler.network) {
    std::map<std::string_view, const platform::InterfaceCounters*> before;
    // The map points into the previous vector, so that vector may only be replaced after the loop,
    // as it is below.
    for (const auto& counters : *sampler.network) before.emplace(counters.name, &counters);
    std::uint64_t received = 0, sent = 0;
    for (const auto& counters : interfaces) {
      const auto found = before.find(counters.name);
      // An interface with no previous sample adds nothing this time and is diffed from its next
      // sample on.
      if (found == before.end()) continue;
      received += counter_delta(found->second->received, counters.received);
      sent += counter_delta(found->second->sent, counters.sent);
    }
    const double seconds = std::chrono::duration<double>(now - sampler.network_time).count();
    sampler.fast.net_down = static_cast<int>(kib_per_second(received, seconds, 65535));
    sampler.fast.net_up = static_cast<int>(kib_per_second(sent, seconds, 65535));
  }
  sampler.network = interfaces;
  sampler.network_time = now;
}

void take_disk(Sampler& sampler, const platform::DiskCounters& disk) {
  if (sampler.disk) {
    const auto query = counter_delta(sampler.disk->query_time, disk.query_time);
    const auto busy = counter_delta(sampler.disk->busy_time, disk.busy_time, disk.busy_time_bits);
    if (query != 0) {
      // Busy time is capped at the query time, so the load stays within 0 to 100. Query 1000 and
      // busy 250 give idle 750 and a load of 25 %.
      const auto idle = query - std::min(busy, query);
      sampler.fast.disk_busy = static_cast<int>(100 - idle * 100 / query);
    }
    // The query-time delta is taken as milliseconds and also gives the interval that the byte
    // rates are spread over.
    const double seconds = static_cast<double>(query) / 1000;
    constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
    sampler.fast.disk_read = static_cast<std::uint32_t>(
        kib_per_second(counter_delta(sampler.disk->bytes_read, disk.bytes_read), seconds, most));
    sampler.fast.disk_write = static_cast<std::uint32_t>(
        kib_per_second(counter_delta(sampler.disk->bytes_written, disk.bytes_written), seconds, most));
  }
  sampler.disk = disk;
}

std::optional<double> hottest(const std::vector<double>& temperatures) {
  std::optional<double> found;
  for (const double degrees : temperatures) {
    // Readings outside 1 to 150 are dropped: of 0, 45.5 and 200, only 45.5 counts.
    if (degrees >= 1.0 && degrees <= 150.0) found = std::max(found.value_or(degrees), degrees);
  }
  return found;
}

}  // namespace

std::uint64_t counter_delta(std::uint64_t previous, std::uint64_t current, int bits) {
  // With 32 bits, previous 4,294,967,290 and current 5 have wrapped, giving 2^32 - 4,294,967,290 +
  // 5 = 11.
  if (current >= previous) return current - previous;
  if (bits >= 64) return 0;
  const std::uint64_t span = std::uint64_t{1} << bits;
  // A value beyond the counter's width cannot come from a wrap, so it counts as no movement.
  if (previous >= span || current >= span) return 0;
  return span - previous + current;
}

void take_fast(Sampler& sampler, const platform::FastSample& sample, ReadingClock::time_point now) {
  if (sample.cpu) take_cpu(sampler, *sample.cpu);
  if (sample.memory_load) sampler.fast.memory_usage = std::clamp(*sample.memory_load, 0, 100);
  if (sample.network) take_network(sampler, *sample.network, now);
  if (sample.disk) take_disk(sampler, *sample.disk);
  // Unlike the fields above, GPU load and temperature are overwritten on every sample, so a
  // missing source clears them.
  sampler.fast.gpu_usage = sample.gpu_load ? std::optional(std::clamp(*sample.gpu_load, 0.0, 100.0)) : std::nullopt;
  sampler.fast.temperature = hottest(sample.temperatures);
}

void take_slow(Sampler& sampler, const platform::SlowSample& sample, ReadingClock::time_point now) {
  auto& slow = sampler.slow;
  if (sample.memory) {
    slow.memory_total = sample.memory->total >> 20;
    // Available is capped at total so that used cannot wrap below zero. Shifting by 20 truncates
    // bytes to whole MiB.
    slow.memory_used = (sample.memory->total - std::min(sample.memory->available, sample.memory->total)) >> 20;
  }
  if (sample.disk) {
    // Shifting by 30 truncates to whole GiB. The percentage below uses the exact byte counts, so
    // 500 GiB with 125 free is 75 %.
    slow.disk_free = sample.disk->free >> 30;
    slow.disk_total = sample.disk->total >> 30;
    const auto total = static_cast<double>(sample.disk->total);
    slow.disk_used = sample.disk->total == 0
                         ? std::nullopt
                         : std::optional((total - static_cast<double>(std::min(sample.disk->free, sample.disk->total))) * 100 / total);
  }
  if (sample.uptime_ms) slow.uptime_hours = static_cast<double>(*sample.uptime_ms) / 3'600'000;
  // The battery fields are cleared first. A battery that vanishes, or reports a percent outside 0
  // to 100, then shows nothing rather than its last value.
  slow.battery_percent.reset();
  slow.battery_status.reset();
  if (sample.battery && sample.battery->percent >= 0 && sample.battery->percent <= 100) {
    slow.battery_percent = sample.battery->percent;
    slow.battery_status = sample.battery->charging ? "charging" : "on battery";
  }
  sampler.slow_time = now;
}

bool slow_due(const Sampler& sampler, ReadingClock::time_point now) {
  return !sampler.slow_time || now - *sampler.slow_time >= slow_interval;
}

void sample_fast(Sampler& sampler, platform::ReadingSources& sources, ReadingClock::time_point now) {
  take_fast(sampler, sources.read_fast(), now);
}

void sample_slow(Sampler& sampler, platform::ReadingSources& sources, ReadingClock::time_point now) {
  // read_slow is called only when the slow sample is due, so its cost is paid at most once per ten
  // seconds.
  if (slow_due(sampler, now)) take_slow(sampler, sources.read_slow(), now);
}

// The strip gets disk space as free and total GiB, not as the percentage held in disk_used.
ReadingValues strip_values(const FastReadings& fast, const SlowReadings& slow) {
  return ReadingValues{
      .cpu = fast.cpu_usage,
      .ram = fast.memory_usage,
      .down = fast.net_down,
      .up = fast.net_up,
      .disk_free = slow.disk_free,
      .disk_total = slow.disk_total,
      .disk_busy = fast.disk_busy,
      .gpu = fast.gpu_usage,
      .temperature = fast.temperature,
      .battery = slow.battery_percent,
      .uptime_hours = slow.uptime_hours,
  };
}

}  // namespace korrimand
