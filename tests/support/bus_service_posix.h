#pragma once
// A service of the test's own on the session bus (session_bus.h): a connection of its own, served
// by a thread of its own until the object goes, so that code under test can make blocking calls to
// it from the test's thread.

#include <systemd/sd-bus.h>

#include <functional>
#include <string>
#include <thread>

namespace korrimand::test {

class BusServiceThread {
 public:
  /// Connects and runs `setup` on the service's thread (export objects, take names); `setup` returns
  /// "" or what went wrong, which fails the test. Whatever `setup` hands the bus must outlive this.
  explicit BusServiceThread(const std::function<std::string(sd_bus*)>& setup);
  ~BusServiceThread();
  BusServiceThread(const BusServiceThread&) = delete;
  BusServiceThread& operator=(const BusServiceThread&) = delete;

 private:
  void serve(sd_bus* bus);

  int stop_ = -1;
  std::thread thread_;
};

}  // namespace korrimand::test
