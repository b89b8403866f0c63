#pragma once
// The machine's raw measurements: cumulative counters and present values as the OS gives them. The
// core (readings/metrics) turns two samples into loads and rates. Windows: GetSystemTimes,
// GlobalMemoryStatusEx, GetIfTable2, IOCTL_DISK_PERFORMANCE, GetDiskFreeSpaceExW, GetTickCount64,
// PDH and GetSystemPowerStatus. Linux: /proc (stat, meminfo, net/dev, diskstats, uptime), /sys
// (net operstate, thermal zones, drm, power_supply) and statvfs("/").
//
// Every field is absent when its source failed or the machine has none; nothing is logged.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korrimand::platform {

/// Processor time since start, summed over all processors, in the OS's own unit.
struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t idle = 0;
};

/// One counted network interface (up, not loopback) with its byte counters.
struct InterfaceCounters {
  std::string name;  ///< stable for the interface's life, so two samples can be matched
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
};

/// The system disk's counters. Times in milliseconds: `busy_time` counts the time the disk had work,
/// `query_time` the clock it is measured against.
struct DiskCounters {
  std::uint64_t bytes_read = 0;
  std::uint64_t bytes_written = 0;
  std::uint64_t busy_time = 0;
  std::uint64_t query_time = 0;
  /// Linux keeps the busy time in 32 bits, so it wraps after 49.7 days.
  int busy_time_bits = 64;
};

/// What is measured every second.
struct FastSample {
  std::optional<CpuTimes> cpu;
  std::optional<int> memory_load;  ///< percent in use
  std::optional<std::vector<InterfaceCounters>> network;
  std::optional<DiskCounters> disk;
  std::optional<double> gpu_load;   ///< percent
  std::vector<double> temperatures;  ///< every sensor's value, degrees Celsius, unfiltered
};

struct MemorySize {
  std::uint64_t total = 0;      ///< bytes
  std::uint64_t available = 0;  ///< bytes
};

struct DiskSpace {
  std::uint64_t free = 0;   ///< bytes
  std::uint64_t total = 0;  ///< bytes
};

struct Battery {
  int percent = 0;  ///< 0-100
  bool charging = false;
};

/// What is measured at most every 10 seconds (it touches the file system and the power subsystem).
struct SlowSample {
  std::optional<MemorySize> memory;
  std::optional<DiskSpace> disk;
  std::optional<Battery> battery;
  std::optional<std::uint64_t> uptime_ms;
};

/// The opened sources (the disk handle, the performance-counter query), kept for the daemon's life
/// and used by its thread only. Neither read waits on anything slow.
class ReadingSources {
 public:
  virtual ~ReadingSources() = default;
  [[nodiscard]] virtual FastSample read_fast() = 0;
  [[nodiscard]] virtual SlowSample read_slow() = 0;
};

/// Opens what can be opened on this machine; what cannot is a missing source, never an error.
[[nodiscard]] std::unique_ptr<ReadingSources> open_readings();

}  // namespace korrimand::platform
