// Studio and the deck: syncs handed to a running daemon, the deck status from its record, and the
// background job that syncs and probes a virtual deck when no daemon runs.

#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "home/device_record.h"
#include "home/sync_outcome.h"
#include "profile/profiles_folder.h"
#include "studio/deck_jobs.h"
#include "studio/session.h"
#include "studio/studio_start.h"
#include "support/fake_daemon.h"
#include "support/scoped_runtime.h"
#include "support/scratch_dir.h"
#include "support/virtual_deck.h"

namespace korrimand::studio {
namespace {

// Builds a profile named "default" with one page of 12 keys and labels them in order from the
// first key, so it takes at most 12 labels.
Profile labelled_profile(const std::vector<std::string>& labels) {
  Profile profile;
  profile.name = "default";
  profile.pages.emplace_back(12);
  for (std::size_t index = 0; index < labels.size(); ++index) profile.pages[0][index].label = labels[index];
  return profile;
}

// The bytes the daemon's socket is expected to receive: a 1, the name's length in one byte, three
// zero bytes, then the name. "KorrimandSyncNow" gives {1, 16, 0, 0, 0} and then its 16 characters.
std::string sync_request(std::string_view name) {
  std::string bytes = {1, static_cast<char>(name.size()), 0, 0, 0};
  return bytes + std::string(name);
}

// runtime_ is declared first, so it outlives scratch_ and app_, and the runtime folder is still
// there while the app is torn down.
class StudioDeck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from a saved folder holding one profile whose first key reads ONE.
    ASSERT_TRUE(save_profiles(profiles(), {labelled_profile({"ONE"})}));
    app_ = open_studio(data(), profiles());
  }
  std::filesystem::path data() const { return scratch_.path() / "data"; }
  std::filesystem::path profiles() const { return data() / "profiles"; }

  // Drains the job until it ends, keeping every status it reported.
  std::vector<std::string> finish_job() {
    // Polls every 10 ms for up to 30 seconds.
    std::vector<std::string> seen;
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (app_.job && Clock::now() < give_up) {
      const auto before = app_.status.at;
      drain_job(app_);
      // A status is kept only when its time changed, so draining without a new report adds
      // nothing.
      if (app_.status.at != before) seen.push_back(app_.status.text);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(app_.job) << "the job did not end";
    return seen;
  }

  test::ScopedRuntimeDir runtime_;
  test::ScratchDir scratch_;
  StudioApp app_;
};

TEST_F(StudioDeck, ARunningDaemonIsAskedToSync) {
  std::filesystem::create_directories(runtime_.path() / "korrimand");
  test::FakeDaemon daemon(runtime_.path() / "korrimand" / "daemon.sock", 4);
  // The label is changed and marked unsaved, so the test can check that sync saves before it asks
  // the daemon.
  app_.profiles[0].pages[0][1].label = "TWO";
  refresh_unsaved(app_);

  sync(app_, false);
  EXPECT_EQ(app_.status.text, "the deck daemon is syncing...");
  EXPECT_EQ(daemon.next_message(false), sync_request("KorrimandSyncNow"));
  EXPECT_FALSE(app_.unsaved) << "saved before the request";
  // Studio waits for the daemon's answer, as the daemon writes it when the sync is done.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  drain_job(app_);
  EXPECT_TRUE(app_.job) << "no answer yet";
  // Writing the outcome file is what answers the waiting job; its text becomes Studio's status.
  ASSERT_TRUE(write_sync_outcome(data(), SyncOutcomeKind::ok, "synced 1 icon(s)"));
  finish_job();
  EXPECT_EQ(app_.status.kind, StatusKind::ok);
  EXPECT_EQ(app_.status.text, "synced 1 icon(s)");

  // The last answer is not taken for the next one.
  sync(app_, true);
  EXPECT_EQ(app_.status.text, "the deck daemon is syncing everything...");
  EXPECT_EQ(daemon.next_message(false), sync_request("KorrimandSyncAllNow"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  drain_job(app_);
  EXPECT_TRUE(app_.job);
  ASSERT_TRUE(write_sync_outcome(data(), SyncOutcomeKind::error, "sync failed: the deck stopped answering"));
  finish_job();
  EXPECT_EQ(app_.status.kind, StatusKind::error);
  EXPECT_EQ(app_.status.text, "sync failed: the deck stopped answering");
}

TEST_F(StudioDeck, WithADaemonTheDeckStatusFollowsItsRecord) {
  std::filesystem::create_directories(runtime_.path() / "korrimand");
  test::FakeDaemon daemon(runtime_.path() / "korrimand" / "daemon.sock", 16);
  const auto start = Clock::now();
  // The record says a deck with firmware 0.2.1 is connected, and the status takes the version from
  // it while a daemon runs.
  ASSERT_TRUE(write_device_record(data(), Version{0, 2, 1}));
  refresh_deck_status(app_, start);
  EXPECT_EQ(app_.deck.seen.firmware, (Version{0, 2, 1}));
  EXPECT_FALSE(app_.job) << "no probe while a daemon runs";

  remove_device_record(data());
  // Only 500 ms after the last read, so the removed record is not looked at yet; at 1000 ms it is
  // read again and the firmware is gone.
  refresh_deck_status(app_, start + std::chrono::milliseconds(500));
  EXPECT_TRUE(app_.deck.seen.firmware) << "the record is read at most once a second";
  refresh_deck_status(app_, start + std::chrono::milliseconds(1000));
  EXPECT_FALSE(app_.deck.seen.firmware);
  EXPECT_EQ(deck_status_text(app_.deck.seen, Version{0, 2, 1}).second, "no deck connected");
}

TEST_F(StudioDeck, WithoutADaemonTheJobSyncsAndProbesTheDeck) {
  auto deck = test::start_virtual_deck("studio", scratch_.path() / "card", {}, scratch_.path() / "deck.out");
  ASSERT_TRUE(deck) << deck.error().render();

  // With no daemon to ask, a refresh starts a background probe of the deck.
  refresh_deck_status(app_, Clock::now());
  ASSERT_TRUE(app_.job);
  EXPECT_EQ(app_.job->kind, JobKind::probe);
  EXPECT_TRUE(save_blocked_reason(app_) == std::nullopt) << "a probe does not hold the deck";
  finish_job();
  ASSERT_TRUE(app_.deck.seen.firmware);
  EXPECT_TRUE(app_.deck.seen.incompatible.empty());

  sync(app_, false);
  ASSERT_TRUE(app_.job);
  EXPECT_TRUE(app_.job->holds_deck);
  EXPECT_EQ(app_.status.text, "syncing...");
  EXPECT_EQ(save_blocked_reason(app_), "the deck is still busy with the last request");
  const auto reports = finish_job();
  ASSERT_FALSE(reports.empty());
  // Reports that arrive between two frames show only the newest.
  for (std::size_t index = 0; index + 1 < reports.size(); ++index) {
    EXPECT_TRUE(reports[index] == "syncing... [1/2] /DECK/ICONS/0000.RAW" ||
                reports[index] == "syncing... [2/2] /DECK/CONFIG.BIN")
        << reports[index];
  }
  EXPECT_EQ(reports.back(), "synced 1 changed icon(s) to the deck");
  EXPECT_EQ(app_.status.kind, StatusKind::ok);
  const auto state = nlohmann::json::parse(test::deck_ctl("studio", {"state"}).output, nullptr, false);
  EXPECT_EQ(state["config"]["profiles"][0]["name"], "default");

  // Nothing changed since the last sync, so the second one finds the deck up to date.
  sync(app_, false);
  finish_job();
  EXPECT_EQ(app_.status.text, "already up to date on the deck");
}

TEST_F(StudioDeck, WithoutADeckTheSyncJobFails) {
  // With no daemon and no virtual deck running, the sync job has nothing to reach and ends in an
  // error.
  sync(app_, false);
  finish_job();
  EXPECT_EQ(app_.status.kind, StatusKind::error);
  EXPECT_TRUE(app_.status.text.starts_with("sync failed: ")) << app_.status.text;
}

}  // namespace
}  // namespace korrimand::studio
