#include "support/session_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace korrimand::test {
namespace {

// A session bus that lets everyone talk and own names, and activates nothing.
constexpr const char* kPrivateBusConfig = R"(<busconfig>
  <type>session</type>
  <listen>unix:dir={}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
  std::string config = kPrivateBusConfig;
  config.replace(config.find("{}"), 2, folder_.path().string());
  folder_.write("bus.conf", config);
  const auto config_option = "--config-file=" + (folder_.path() / "bus.conf").string();

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe for dbus-daemon";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);  // it complains that it may not raise its descriptor limit
    ::execlp("dbus-daemon", "dbus-daemon", config_option.c_str(), "--print-address", "--nofork", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  // The address line comes once the bus listens.
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
  ::close(out[0]);
  if (address_.empty()) {
    ADD_FAILURE() << "dbus-daemon did not start (is the dbus-daemon package installed?)";
    return;
  }
  variable_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
}

PrivateSessionBus::~PrivateSessionBus() {
  variable_.reset();
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace korrimand::test
