// What a program started by a tile inherits from the daemon: its standard streams and nothing else,
// not the log the daemon writes, the deck's port or the hand-off channel.

#include <fmt/format.h>

#include "daemon/daemon_process.h"
#include "support/built_paths.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

class DaemonLaunchedProgram : public test::DaemonProcess {};

TEST_F(DaemonLaunchedProgram, HoldsOnlyItsStandardStreams) {
  const auto listed = scratch.path() / "fds.txt";
  const ordered_json lister = {{"label", "FDS"},
                               {"tap", {{"type", "launch"}, {"path", test::built::list_fds}, {"args", listed.string()}}}};
  use_only_profile(ordered_json{{"name", "default"}, {"pages", {{lister}}}}.dump(2) + "\n");
  start_deck();
  const auto synced = korrimand({"sync"});
  ASSERT_EQ(synced.exit_code, 0) << synced.out << synced.err;
  start_daemon();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 20s)) << output();
  ASSERT_TRUE(std::filesystem::exists(data() / "deck.log"));  // the daemon's log is open
  ASSERT_EQ(ctl({"tap", "0"}).exit_code, 0);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(listed); }, 10s)) << output();
  EXPECT_EQ(test::read_text(listed), "0\n1\n2\n");
}

}  // namespace
}  // namespace korrimand
