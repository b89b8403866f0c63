// The hand-off channel of a running `korrimand run` under clients that misbehave: silent ones that
// connect and say nothing, and messages the daemon cannot take. The loop goes on serving the deck, and
// every refusal is logged and told to its sender.

#include <poll.h>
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
  // Each silent client is dropped once its time is up, with its reason.
  EXPECT_TRUE(wait_for_line("refused a hand-off message: a hand-off client sent no whole message within 500 ms", 10s,
                            50))
      << output();
}

// A message the daemon cannot take costs one log line saying why, and a sender that waits for an
// answer hears "not handled".
TEST_F(DaemonHandoff, ARefusedMessageIsLoggedAndAnsweredNotHandled) {
  const int unknown_tag = connect_client();
  const std::string tagged("\x02\x07\0\0\0\x01\0\0\0x", 10);
  ASSERT_EQ(::write(unknown_tag, tagged.data(), tagged.size()), static_cast<ssize_t>(tagged.size()));
  pollfd answer_ready{unknown_tag, POLLIN, 0};
  ASSERT_EQ(::poll(&answer_ready, 1, 10'000), 1);
  char answer = 'x';
  ASSERT_EQ(::read(unknown_tag, &answer, 1), 1);
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(wait_for_line("refused a hand-off message: unknown hand-off tag 0x00000007")) << output();

  const int truncated = connect_client();
  const std::string part("\x01\x09\0\0\0Korr", 9);
  ASSERT_EQ(::write(truncated, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  ::shutdown(truncated, SHUT_WR);
  EXPECT_TRUE(wait_for_line("refused a hand-off message: a hand-off client stopped after 9 bytes of a message"))
      << output();

  const auto long_notice = korrimand({"notify", std::string(70'000, 'x'), "--from", "CI"});
  EXPECT_EQ(long_notice.exit_code, 1);
  EXPECT_NE(long_notice.out.find("error: the notice is too long (70003 bytes with its source; at most 65527)"),
            std::string::npos)
      << long_notice.out;
}

}  // namespace
}  // namespace korrimand
