// The daemon on the virtual deck with a pipe where the usage log should be: each press still runs
// its tile, as it would with an unreadable log.

#include <sys/stat.h>

#include <fmt/format.h>

#include "daemon/daemon_process.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// Fixture whose SetUp installs one profile with a single tile that appends a line to ran() on each
// tap, turns usage logging on, starts the deck and syncs, so tests only start the daemon and tap
// tile 0.
class DaemonUntrustedFiles : public test::DaemonProcess {
 protected:
  std::filesystem::path ran() const { return scratch.path() / "ran.txt"; }

  void SetUp() override {
    DaemonProcess::SetUp();
    // A fatal failure in the base SetUp leaves nothing to build on, so setup stops here.
    if (HasFatalFailure()) return;
    const ordered_json mark = {
        {"label", "MARK"},
        {"tap", {{"type", "shell"}, {"command", fmt::format("printf 'x\\n' >> '{}'", ran().string())}}}};
    use_only_profile(ordered_json{{"name", "default"}, {"pages", {{mark}}}}.dump(2) + "\n");
    if (HasFatalFailure()) return;
    ASSERT_EQ(korrimand({"usage", "on"}).exit_code, 0);
    start_deck();
    const auto synced = korrimand({"sync"});
    ASSERT_EQ(synced.exit_code, 0) << synced.out << synced.err;
  }

  // The tile appends one "x\n" per run, so the newline count equals the number of runs.
  std::size_t marks() const { return static_cast<std::size_t>(std::ranges::count(test::read_text(ran()), '\n')); }
};

TEST_F(DaemonUntrustedFiles, APipeForTheUsageLogLeavesEveryPressRunning) {
  const auto log = data() / "deck-usage.tsv";
  // mkfifo fails with EEXIST if the path already exists, so any earlier log is removed first.
  std::filesystem::remove(log);
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  start_daemon();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 20s)) << output();
  for (std::size_t press = 1; press <= 2; ++press) {
    ASSERT_EQ(ctl({"tap", "0"}).exit_code, 0);
    // Waiting for exactly press runs after each tap shows that the second press still ran after
    // the first met the pipe.
    ASSERT_TRUE(eventually([&] { return marks() == press; }, 10s)) << "press " << press << "\n" << output();
  }
  // The log is still a pipe, not replaced by a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(log));
}

}  // namespace
}  // namespace korrimand
