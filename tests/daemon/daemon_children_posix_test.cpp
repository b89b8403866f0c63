// The programs the daemon waits for end with it: the calendar's curl, which holds the feed's secret
// address in its arguments, is gone once the daemon has quit.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "daemon/daemon_process.h"
#include "platform/files.h"
#include "support/loopback_listener_posix.h"
#include "support/whole_file.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;

// The processes whose command line holds `word`.
std::vector<std::string> processes_naming(std::string_view word) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto command = platform::read_file(entry.path() / "cmdline", test::whole_file);
    if (command && command->find(word) != std::string::npos) found.push_back(name);
  }
  return found;
}

using DaemonChildren = test::DaemonProcess;

TEST_F(DaemonChildren, TheCalendarsCurlEndsWithTheDaemon) {
  // A calendar server that takes the connection and never answers: curl waits out its 20 seconds.
  const auto server = test::listen_on_loopback(4);
  ASSERT_GE(server.socket, 0);
  const auto secret = fmt::format("secret-{}-{}", ::getpid(), scratch.path().filename().string());
  ASSERT_TRUE(platform::replace_file(data() / "deck-calendar.txt",
                                     fmt::format("https://127.0.0.1:{}/{}/basic.ics\n", server.port, secret)));
  start_daemon();
  ASSERT_TRUE(eventually([&] { return !processes_naming(secret).empty(); })) << output();

  daemon->terminate();
  EXPECT_EQ(daemon->wait(10s), 0) << output();
  EXPECT_TRUE(wait_for_line("asked to stop; quitting")) << output();
  EXPECT_EQ(processes_naming(secret), std::vector<std::string>{}) << "the calendar's curl outlived the daemon";
  ::close(server.socket);
}

}  // namespace
}  // namespace korrimand
