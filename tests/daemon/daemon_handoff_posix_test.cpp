// The hand-off channel of a running `korrimand run` under clients that misbehave: silent ones that
// connect and say nothing, and messages the daemon cannot take. The loop goes on serving the deck, and
// every refusal is logged and told to its sender.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <fmt/format.h>

#include "daemon/daemon_process.h"
#include "platform/files.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

class DaemonHandoff : public test::DaemonProcess {
 protected:
  std::vector<int> clients;

  ~DaemonHandoff() override {
    for (const int client : clients) ::close(client);
  }

  std::filesystem::path pressed() const { return scratch.path() / "pressed.log"; }

  // One tile whose tap appends a line to pressed(), synced to the deck, and the daemon following it.
  void SetUp() override {
    DaemonProcess::SetUp();
    if (HasFatalFailure()) return;
    const ordered_json tap = {{"type", "shell"}, {"command", fmt::format("echo pressed >> '{}'", pressed().string())}};
    const ordered_json page = ordered_json::array({{{"label", "PRESS"}, {"bg", "#37477a"}, {"tap", tap}}});
    use_only_profile(ordered_json{{"name", "default"}, {"pages", ordered_json::array({page})}}.dump(2) + "\n");
    if (HasFatalFailure()) return;
    start_deck();
    const auto synced = korrimand({"sync"});
    ASSERT_EQ(synced.exit_code, 0) << synced.out << synced.err;
    start_daemon();
    ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 20s)) << output();
  }

  // A client of the daemon's socket that has sent nothing yet.
  int connect_client() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (runtime.path() / "korrimand" / "daemon.sock").c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    clients.push_back(fd);
    return fd;
  }
};

TEST_F(DaemonHandoff, ATapRunsOnTimeWhileFiftySilentClientsAreConnected) {
  for (int client = 0; client < 50; ++client) connect_client();
  ASSERT_EQ(ctl({"tap", "0"}).exit_code, 0);
  // Generous, only against a loop that waits on each silent client in turn (seconds, not a benchmark).
  EXPECT_TRUE(eventually([&] { return test::read_text(pressed()) == "pressed\n"; }, 2s)) << output();
}

}  // namespace
}  // namespace korrimand
