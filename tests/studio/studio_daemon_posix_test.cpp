// Studio beside a real daemon on a virtual deck: "Sync to deck" reaches the card through the
// daemon, and the deck status follows the daemon's record as the deck comes and goes.

#include <gtest/gtest.h>

#include "daemon/daemon_process.h"
#include "studio/deck_jobs.h"
#include "studio/session.h"
#include "studio/studio_start.h"

namespace korrimand::studio {
namespace {

using namespace std::chrono_literals;

class StudioWithDaemon : public test::DaemonProcess {
 protected:
  void SetUp() override {
    DaemonProcess::SetUp();
    if (HasFatalFailure()) return;
    start_deck();
    start_daemon();
    ASSERT_TRUE(wait_for_line("connected: panel 0x9341 free_ram 1100 firmware 0.2.1")) << output();
    app_ = open_studio(data(), data() / "profiles");
  }
  void TearDown() override { app_.job.reset(); }

  // The deck status line as Studio shows it, read the way its frames read it.
  std::string deck_status(Clock::time_point now) {
    refresh_deck_status(app_, now);
    drain_job(app_);
    return deck_status_text(app_.deck.seen, std::nullopt).second;
  }

  // Whether the sync handed to the daemon has ended, as Studio's frames see it.
  bool sync_ended() {
    drain_job(app_);
    return !app_.job;
  }

  bool card_has_profile(const std::string& name) const {
    const auto state = deck_state();
    if (!state.is_object() || !state["config"].is_object()) return false;
    for (const auto& profile : state["config"]["profiles"]) {
      if (profile["name"] == name) return true;
    }
    return false;
  }

  StudioApp app_;
};

TEST_F(StudioWithDaemon, SyncsThroughTheDaemonAndSeesTheDeckGoAndComeBack) {
  EXPECT_TRUE(eventually([&] { return deck_status(Clock::now()) == "deck 0.2.1"; }, 5s));
  EXPECT_FALSE(app_.job) << "no probe of its own while the daemon holds the deck";

  Profile added;
  added.name = "studio";
  added.pages.emplace_back(12);
  added.pages[0][0].label = "FROM STUDIO";
  app_.profiles.push_back(std::move(added));
  refresh_unsaved(app_);
  sync(app_, false);
  EXPECT_EQ(app_.status.text, "the deck daemon is syncing...");
  EXPECT_TRUE(std::filesystem::exists(data() / "profiles" / "studio.json")) << "saved before the request";
  ASSERT_TRUE(eventually([&] { return sync_ended(); }, 30s)) << output();
  EXPECT_EQ(app_.status.kind, StatusKind::ok) << app_.status.text;
  EXPECT_TRUE(app_.status.text.starts_with("synced ") && app_.status.text.ends_with(" icon(s)")) << app_.status.text;
  EXPECT_TRUE(card_has_profile("studio")) << output();

  ASSERT_EQ(ctl({"unplug"}).output, "ok\n");
  const auto unplugged = Clock::now();
  ASSERT_TRUE(eventually([&] { return deck_status(Clock::now()) == "no deck connected"; }, 5s)) << output();
  EXPECT_LT(Clock::now() - unplugged, 2500ms) << "the status follows within about a second of the daemon's noticing";

  sync(app_, false);
  ASSERT_TRUE(eventually([&] { return sync_ended(); }, 10s)) << output();
  EXPECT_EQ(app_.status.kind, StatusKind::warning);
  EXPECT_EQ(app_.status.text, "the deck daemon has no deck connected - plug it in and sync again");

  ASSERT_EQ(ctl({"replug"}).output, "ok\n");
  EXPECT_TRUE(eventually([&] { return deck_status(Clock::now()) == "deck 0.2.1"; }, 10s)) << output();
}

}  // namespace
}  // namespace korrimand::studio
