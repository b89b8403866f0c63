/*
 * Supplies Linux system readings through ReadingSources by reading /proc and /sys files under the
 * given roots and passing their text to the proc_readings parsers. The constructor finds once the
 * root file system's disk, the thermal zone temp files and the drm cards that have
 * gpu_busy_percent. read_fast and read_slow then read the files fresh on each call, leaving a
 * field empty when its file is missing or does not parse. open_readings uses the real /proc, /sys
 * and /, while open_readings_at takes any tree.
 */
#include "platform/readings.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/posix/proc_readings.h"

namespace korrimand::platform {
namespace {

namespace fs = std::filesystem;

// The files read here are small kernel texts; one read of a page is the whole of most of them.
std::optional<std::string> read_text(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing or unreadable file gives nullopt; an empty file gives an empty string, which the
  // parsers then reject.
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // End of file and any error other than EINTR both end the loop, keeping whatever was already
    // read.
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// Entries of `folder` whose names start with `prefix`, sorted, so BAT0 comes before BAT1.
std::vector<fs::path> entries_named(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> found;
  std::error_code error;
  // With an error_code, a missing folder yields no entries instead of throwing.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  }
  // Paths compare by their text, so BAT10 sorts before BAT2.
  std::ranges::sort(found);
  return found;
}

class LinuxReadings final : public ReadingSources {
 public:
  explicit LinuxReadings(const LinuxReadingPaths& paths) : paths_(paths) {
    struct stat root {};
    // When stat fails, disk_ stays empty and disk() reports nothing on every call.
    if (::stat(paths.root.c_str(), &root) == 0) disk_ = disk_of_device(paths.sys, major(root.st_dev), minor(root.st_dev));
    // The sensors are found once, as Windows adds its counters once; a file that goes away later
    // is simply not read.
    for (const auto& zone : entries_named(paths.sys / "class/thermal", "thermal_zone")) {
      thermal_files_.push_back(zone / "temp");
    }
    for (const auto& card : entries_named(paths.sys / "class/drm", "card")) {
      if (fs::exists(card / "device/gpu_busy_percent")) gpu_devices_.push_back(card / "device");
    }
  }

  FastSample read_fast() override {
    FastSample sample;
    if (const auto text = read_text(paths_.proc / "stat")) sample.cpu = parse_proc_stat(*text);
    if (const auto text = read_text(paths_.proc / "meminfo")) {
      // meminfo is read here for the load and again in read_slow for the sizes.
      if (const auto memory = parse_meminfo(*text)) sample.memory_load = memory_load(*memory);
    }
    sample.network = network();
    sample.disk = disk();
    sample.gpu_load = gpu_load();
    for (const auto& file : thermal_files_) {
      if (const auto text = read_text(file)) {
        if (const auto degrees = parse_millidegrees(*text)) sample.temperatures.push_back(*degrees);
      }
    }
    return sample;
  }

  SlowSample read_slow() override {
    SlowSample sample;
    if (const auto text = read_text(paths_.proc / "meminfo")) sample.memory = parse_meminfo(*text);
    struct statvfs space {};
    if (::statvfs(paths_.root.c_str(), &space) == 0) {
      // f_bfree counts all free blocks, including those reserved for root, and f_frsize is the
      // unit both counts are in.
      sample.disk = DiskSpace{static_cast<std::uint64_t>(space.f_bfree) * space.f_frsize,
                              static_cast<std::uint64_t>(space.f_blocks) * space.f_frsize};
    }
    sample.battery = battery();
    if (const auto text = read_text(paths_.proc / "uptime")) sample.uptime_ms = parse_uptime_ms(*text);
    return sample;
  }

 private:
  std::optional<std::vector<InterfaceCounters>> network() const {
    const auto text = read_text(paths_.proc / "net/dev");
    if (!text) return std::nullopt;
    auto interfaces = parse_net_dev(*text);
    std::erase_if(interfaces, [&](const InterfaceCounters& counters) {
      const auto operstate = read_text(paths_.sys / "class/net" / counters.name / "operstate");
      // An interface is dropped when its operstate file cannot be read, when it is lo, or when its
      // state is not "up"; each call reads one file per interface.
      return !operstate || !counts_interface(counters.name, *operstate);
    });
    return interfaces;
  }

  // The busy time is measured against /proc/uptime, the clock io_ticks itself runs on.
  std::optional<DiskCounters> disk() const {
    if (!disk_) return std::nullopt;
    const auto stats_text = read_text(paths_.proc / "diskstats");
    const auto uptime_text = read_text(paths_.proc / "uptime");
    if (!stats_text || !uptime_text) return std::nullopt;
    const auto stats = parse_diskstats(*stats_text, *disk_);
    const auto uptime = parse_uptime_ms(*uptime_text);
    if (!stats || !uptime) return std::nullopt;
    // diskstats counts 512-byte sectors whatever the device's own sector size; the 32 matches the
    // width noted on DiskStats::io_ticks.
    return DiskCounters{stats->sectors_read * 512, stats->sectors_written * 512, stats->io_ticks, *uptime, 32};
  }

  // The busiest card. A card its driver has put to sleep is idle, and asking it would wake it.
  std::optional<double> gpu_load() const {
    std::optional<double> busiest;
    for (const auto& device : gpu_devices_) {
      std::optional<int> busy;
      const auto power = read_text(device / "power/runtime_status");
      // starts_with, because the file ends with a newline. A suspended card counts as 0 without
      // its gpu_busy_percent being read.
      if (power && power->starts_with("suspended")) {
        busy = 0;
      } else if (const auto text = read_text(device / "gpu_busy_percent")) {
        busy = parse_gpu_busy(*text);
      }
      // Cards without a reading are passed over; with none at all the result is nullopt, not 0.
      if (busy) busiest = std::max(busiest.value_or(0.0), static_cast<double>(*busy));
    }
    return busiest;
  }

  std::optional<Battery> battery() const {
    for (const auto& supply : entries_named(paths_.sys / "class/power_supply", "BAT")) {
      const auto capacity = read_text(supply / "capacity");
      const auto status = read_text(supply / "status");
      // Only the first BAT supply with both files is used; a capacity over 100 gives nullopt
      // without trying later batteries.
      if (capacity && status) return parse_battery(*capacity, *status);
    }
    return std::nullopt;
  }

  LinuxReadingPaths paths_;
  std::optional<std::string> disk_;
  std::vector<fs::path> thermal_files_;
  std::vector<fs::path> gpu_devices_;
};

}  // namespace

std::optional<std::string> disk_of_device(const fs::path& sys, unsigned major_number, unsigned minor_number) {
  // /sys/dev/block/M:m links to the device's folder; a partition's folder sits inside its disk's.
  const auto link = sys / "dev/block" / fmt::format("{}:{}", major_number, minor_number);
  const auto text = read_text(link / "uevent");
  if (!text) return std::nullopt;
  const auto device = parse_uevent(*text);
  // A whole disk gives its own name; a uevent that does not parse gives nullopt.
  if (!device || !device->partition) return device ? std::optional(device->name) : std::nullopt;
  // The path goes through the symbolic link, so ".." is resolved from the partition's real folder
  // and reaches its disk's folder.
  const auto disk_text = read_text(link / "../uevent");
  if (!disk_text) return std::nullopt;
  const auto disk = parse_uevent(*disk_text);
  if (!disk) return std::nullopt;
  return disk->name;
}

std::unique_ptr<ReadingSources> open_readings_at(const LinuxReadingPaths& paths) {
  return std::make_unique<LinuxReadings>(paths);
}

std::unique_ptr<ReadingSources> open_readings() { return open_readings_at(LinuxReadingPaths{}); }

}  // namespace korrimand::platform
