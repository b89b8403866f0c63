#pragma once
// A private D-Bus session bus for one test: a dbus-daemon of its own, which the test's code reaches
// through DBUS_SESSION_BUS_ADDRESS while the object lives. Nothing of the user's desktop is seen,
// and nothing is started on demand (the bus has no service files), so a name nobody owns stays
// unowned.

#include <optional>
#include <string>

#include "support/scoped_variable.h"
#include "support/scratch_dir.h"

namespace korrimand::test {

class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  /// The bus's address; empty when the daemon did not start (the test has failed then).
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  ScratchDir folder_;
  int pid_ = -1;
  std::string address_;
  std::optional<ScopedVariable> variable_;
};

}  // namespace korrimand::test
