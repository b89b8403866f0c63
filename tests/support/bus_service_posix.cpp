/*
 * Runs a session-bus service on a thread of its own: the constructor opens a user bus connection
 * on that thread, runs setup there, and waits for its result; the thread then serves messages
 * until the destructor writes to the eventfd stop_. serve drains pending messages, flushes, and
 * polls the bus fd together with stop_, and after the loop ends the thread closes the connection.
 */
#include "support/bus_service_posix.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <future>

namespace korrimand::test {

BusServiceThread::BusServiceThread(const std::function<std::string(sd_bus*)>& setup) {
  stop_ = ::eventfd(0, EFD_CLOEXEC);
  std::promise<std::string> ready;
  auto started = ready.get_future();
  // ready and setup are captured by reference; the constructor blocks on started.get() until
  // set_value, so both still exist while the thread uses them.
  thread_ = std::thread([this, &ready, &setup] {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return ready.set_value("the service cannot reach the bus");
    const auto problem = setup(bus);
    ready.set_value(problem);
    if (problem.empty()) serve(bus);
    sd_bus_flush_close_unref(bus);
  });
  const auto problem = started.get();
  EXPECT_EQ(problem, "");
}

BusServiceThread::~BusServiceThread() {
  const std::uint64_t one = 1;
  (void)!::write(stop_, &one, sizeof one);
  thread_.join();
  ::close(stop_);
}

void BusServiceThread::serve(sd_bus* bus) {
  for (;;) {
    while (sd_bus_process(bus, nullptr) > 0) {
    }
    sd_bus_flush(bus);
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {stop_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) break;
  }
}

}  // namespace korrimand::test
