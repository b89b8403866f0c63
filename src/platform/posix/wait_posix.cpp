/*
 * Blocks until any source or the stop-signal pipe turns readable, or the timeout runs out, and
 * reports readiness per source by index. The wake descriptor goes last, so it can end the wait
 * early but stays out of the result.
 */
#include "platform/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/os_error.h"
#include "platform/posix/wait_source.h"

namespace korrimand::platform {

Result<ReadySources> wait_any(std::span<const Waitable* const> sources, std::chrono::microseconds timeout) {
  std::vector<pollfd> entries;
  entries.reserve(sources.size() + 1);
  // poll passes over negative descriptors, so a null source simply never turns ready.
  for (const Waitable* source : sources) entries.push_back(pollfd{source ? source->wait_source().fd : -1, POLLIN, 0});
  entries.push_back(pollfd{stop_signal_wake_fd(), POLLIN, 0});
  // A negative timeout becomes zero, so ppoll checks once and returns.
  const auto micros = std::max<std::chrono::microseconds::rep>(timeout.count(), 0);
  // For example, 1,500,000 µs splits into 1 s and 500,000,000 ns.
  const timespec limit{static_cast<time_t>(micros / 1'000'000), static_cast<long>(micros % 1'000'000) * 1000};
  // Each revents starts at 0, so an interrupted wait reports no source ready rather than failing.
  if (::ppoll(entries.data(), entries.size(), &limit, nullptr) < 0 && errno != EINTR) return fail_errno("waiting");
  ReadySources ready(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) ready[i] = entries[i].revents != 0;
  return ready;
}

}  // namespace korrimand::platform
