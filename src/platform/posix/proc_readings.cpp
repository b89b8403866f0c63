/*
 * Turns the text of Linux /proc and /sys files into readings, returning nullopt (or an empty list)
 * when a needed field is missing or is not a whole number. Most functions walk the text with
 * for_each_line, whose callback returns true to stop and false to go on, and take fields apart
 * with split_words. parse_count and parse_signed accept only a number that fills the whole field,
 * so "12kB" is rejected rather than read as 12. No state is kept between calls.
 */
#include "platform/posix/proc_readings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/text.h"

namespace korrimand::platform {
namespace {

// Empty text, a sign, trailing characters or a value above 2^64-1 all give nullopt.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Like parse_count but a leading minus is allowed, since millidegrees can be below zero.
std::optional<std::int64_t> parse_signed(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Calls `line_of` with each line until it returns true.
template <typename F>
void for_each_line(std::string_view text, F line_of) {
  while (!text.empty()) {
    // With no newline left, end is npos and substr takes the rest, so a last line without '\n' is
    // still passed on.
    const auto end = text.find('\n');
    if (line_of(text.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// "MemTotal:       24683572 kB" to bytes.
std::optional<std::uint64_t> meminfo_bytes(std::string_view rest) {
  const auto words = split_words(rest);
  if (words.size() != 2 || words[1] != "kB") return std::nullopt;
  const auto kib = parse_count(words[0]);
  if (!kib) return std::nullopt;
  // For example "24683572 kB" gives 24683572 × 1024 = 25275977728 bytes.
  return *kib * 1024;
}

}  // namespace

std::optional<CpuTimes> parse_proc_stat(std::string_view text) {
  std::optional<CpuTimes> found;
  for_each_line(text, [&](std::string_view line) {
    const auto words = split_words(line);
    // Only the aggregate line matches; "cpu0", "cpu1" and other lines compare unequal and scanning
    // goes on.
    if (words.empty() || words[0] != "cpu") return false;
    // user nice system idle iowait irq softirq steal; guest and guest_nice follow but are already
    // counted in user and nice. Kernels before 2.6.11 stop after irq and softirq.
    if (words.size() < 8) return true;
    // The walk stops at the first "cpu" line even when it is too short, leaving found empty.
    CpuTimes times;
    // i runs from 1 to at most 8, so guest fields are never added; indices 4 and 5 (idle, iowait)
    // go to idle and the rest to busy. For example "cpu 10 0 5 100 3 0 0 0" gives busy 15 and idle
    // 103.
    for (std::size_t i = 1; i < std::min<std::size_t>(words.size(), 9); ++i) {
      const auto value = parse_count(words[i]);
      // One counter that does not parse drops the whole line.
      if (!value) return true;
      (i == 4 || i == 5 ? times.idle : times.busy) += *value;
    }
    found = times;
    return true;
  });
  return found;
}

std::optional<MemorySize> parse_meminfo(std::string_view text) {
  std::optional<std::uint64_t> total, available;
  for_each_line(text, [&](std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const auto key = line.substr(0, colon);
    // A key seen twice keeps the later value, and a malformed value resets it to nullopt.
    if (key == "MemTotal") total = meminfo_bytes(line.substr(colon + 1));
    if (key == "MemAvailable") available = meminfo_bytes(line.substr(colon + 1));
    return total && available;
  });
  // A zero total is refused so that memory_load never divides by it on this path.
  if (!total || !available || *total == 0) return std::nullopt;
  return MemorySize{*total, *available};
}

std::optional<int> memory_load(const MemorySize& memory) {
  if (memory.total == 0) return std::nullopt;
  // Clamping available to total keeps the unsigned subtraction from wrapping; total 8000 and
  // available 2000 give used 6000 and a load of 75. Division truncates, so the result is 0 to 100.
  const auto used = memory.total - std::min(memory.available, memory.total);
  return static_cast<int>(used * 100 / memory.total);
}

std::vector<InterfaceCounters> parse_net_dev(std::string_view text) {
  std::vector<InterfaceCounters> interfaces;
  for_each_line(text, [&](std::string_view line) {
    // Two header lines, then "name: rx_bytes rx_packets ... (8 receive) tx_bytes ... (8 send)".
    const auto colon = line.find(':');
    // Lines without a colon, such as the headers, are skipped; the callback never stops the walk
    // early.
    if (colon == std::string_view::npos) return false;
    const auto counters = split_words(line.substr(colon + 1));
    // Fewer than 16 counters would leave counters[8] out of range.
    if (counters.size() < 16) return false;
    const auto received = parse_count(counters[0]);
    const auto sent = parse_count(counters[8]);
    // The name is trimmed of the spaces that align it; an interface whose byte counters do not
    // parse is left out.
    if (received && sent) interfaces.push_back({std::string(trim(line.substr(0, colon))), *received, *sent});
    return false;
  });
  return interfaces;
}

bool counts_interface(std::string_view name, std::string_view operstate) {
  return name != "lo" && trim(operstate) == "up";
}

std::optional<DiskStats> parse_diskstats(std::string_view text, std::string_view disk) {
  std::optional<DiskStats> found;
  for_each_line(text, [&](std::string_view line) {
    // major minor name, then reads, merged, sectors read, ms reading, writes, merged, sectors
    // written, ms writing, in flight, io_ticks, ...
    const auto words = split_words(line);
    // words[2] is the device name and must match exactly, so "sda" does not select "sda1".
    if (words.size() < 13 || words[2] != disk) return false;
    const auto read = parse_count(words[5]);
    const auto written = parse_count(words[9]);
    const auto ticks = parse_count(words[12]);
    if (read && written && ticks) found = DiskStats{*read, *written, *ticks};
    // The walk stops at the first line with the name even if its numbers fail, leaving nullopt.
    return true;
  });
  return found;
}

std::optional<std::uint64_t> parse_uptime_ms(std::string_view text) {
  const auto words = split_words(text);
  if (words.empty()) return std::nullopt;
  double seconds = 0;
  const auto [end, error] = std::from_chars(words[0].data(), words[0].data() + words[0].size(), seconds);
  // The negated comparison also rejects NaN.
  if (error != std::errc{} || end != words[0].data() + words[0].size() || !(seconds >= 0)) return std::nullopt;
  // Rounds to the nearest millisecond: "12345.67" gives 12345670.
  return static_cast<std::uint64_t>(std::llround(seconds * 1000));
}

std::optional<double> parse_millidegrees(std::string_view text) {
  const auto value = parse_signed(trim(text));
  if (!value) return std::nullopt;
  // "45000\n" gives 45.0 degrees and "-5000" gives -5.0.
  return static_cast<double>(*value) / 1000;
}

std::optional<int> parse_gpu_busy(std::string_view text) {
  const auto value = parse_count(trim(text));
  if (!value || *value > 100) return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<Battery> parse_battery(std::string_view capacity, std::string_view status) {
  const auto percent = parse_count(trim(capacity));
  if (!percent || *percent > 100) return std::nullopt;
  // Every status but "Discharging" ("Charging", "Full", "Not charging", "Unknown") means the
  // charger is in, which is what "charging" tells the user.
  return Battery{static_cast<int>(*percent), trim(status) != "Discharging"};
}

std::optional<BlockDevice> parse_uevent(std::string_view text) {
  BlockDevice device;
  for_each_line(text, [&](std::string_view line) {
    // Both prefixes are eight characters, hence substr(8); a repeated key keeps its last value.
    if (line.starts_with("DEVNAME=")) device.name = trim(line.substr(8));
    if (line.starts_with("DEVTYPE=")) device.partition = trim(line.substr(8)) == "partition";
    return false;
  });
  // Without a non-empty DEVNAME there is no device, whatever DEVTYPE says.
  if (device.name.empty()) return std::nullopt;
  return device;
}

}  // namespace korrimand::platform
