#pragma once
// The Linux readings' file texts and where they are read from. The parsers are pure, so tests feed
// them recorded /proc and /sys snapshots; `open_readings_at` reads a whole tree from given roots.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/readings.h"

namespace korrimand::platform {

/// /proc/stat's "cpu" line: busy is every time but idle and iowait.
[[nodiscard]] std::optional<CpuTimes> parse_proc_stat(std::string_view text);

/// /proc/meminfo's MemTotal and MemAvailable, in bytes.
[[nodiscard]] std::optional<MemorySize> parse_meminfo(std::string_view text);

/// Used memory in percent of the total: (total - available) × 100 / total.
[[nodiscard]] std::optional<int> memory_load(const MemorySize& memory);

/// Every interface of /proc/net/dev with its received and sent bytes, in the file's order.
[[nodiscard]] std::vector<InterfaceCounters> parse_net_dev(std::string_view text);

/// Whether an interface counts for the network rates: its operstate is "up" and it is not lo.
[[nodiscard]] bool counts_interface(std::string_view name, std::string_view operstate);

/// One disk's line of /proc/diskstats.
struct DiskStats {
  std::uint64_t sectors_read = 0;
  std::uint64_t sectors_written = 0;
  std::uint64_t io_ticks = 0;  ///< milliseconds with I/O in flight; 32 bits in the kernel
};
[[nodiscard]] std::optional<DiskStats> parse_diskstats(std::string_view text, std::string_view disk);

/// /proc/uptime's first number, in milliseconds.
[[nodiscard]] std::optional<std::uint64_t> parse_uptime_ms(std::string_view text);

/// A thermal zone's temp file (millidegrees Celsius) in degrees.
[[nodiscard]] std::optional<double> parse_millidegrees(std::string_view text);

/// A drm card's gpu_busy_percent.
[[nodiscard]] std::optional<int> parse_gpu_busy(std::string_view text);

/// A power_supply battery's capacity and status files; a capacity above 100 is not a charge.
[[nodiscard]] std::optional<Battery> parse_battery(std::string_view capacity, std::string_view status);

/// A block device's uevent: its DEVNAME, and whether DEVTYPE says partition.
struct BlockDevice {
  std::string name;
  bool partition = false;
};
[[nodiscard]] std::optional<BlockDevice> parse_uevent(std::string_view text);

/// Where the readings come from; tests point these at a snapshot tree.
struct LinuxReadingPaths {
  std::filesystem::path proc = "/proc";
  std::filesystem::path sys = "/sys";
  std::filesystem::path root = "/";  ///< the file system whose space and disk are measured
};

/// The disk (a name in /proc/diskstats) that holds the block device `major`:`minor`: the device
/// itself, or the disk above a partition.
[[nodiscard]] std::optional<std::string> disk_of_device(const std::filesystem::path& sys, unsigned device_major,
                                                         unsigned device_minor);

[[nodiscard]] std::unique_ptr<ReadingSources> open_readings_at(const LinuxReadingPaths& paths);

}  // namespace korrimand::platform
