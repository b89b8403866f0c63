#pragma once
// What the daemon's tick benchmarks read: the bytes the scripted port took, the thread's CPU time,
// and a percentile of the samples.

#include <algorithm>
#include <ctime>
#include <vector>

#include "link/fake_serial_port.h"

namespace korrimand::bench {

/// The bytes written to `port` since the last call; forgets them.
inline std::size_t bytes_written(test::FakeSerialPort& port) {
  std::size_t bytes = 0;
  for (const auto& write : port.writes) bytes += write.size();
  port.writes.clear();
  return bytes;
}

inline double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// The value below which `share` of `values` lie; `values` must not be empty.
inline double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

}  // namespace korrimand::bench
