// Now playing on Linux against media players of the test's own on a private session bus
// (support/media_player_posix.h): which player is shown, what is read from it, and a player that
// hangs.

#include "platform/now_playing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "support/media_player_posix.h"
#include "support/scoped_variable.h"
#include "support/session_bus.h"

namespace korrimand::platform {

// Failures name the media rather than dumping its bytes.
void PrintTo(const PlayingMedia& media, std::ostream* out) {
  *out << '"' << media.title << "\" by \"" << media.artist << "\", " << (media.playing ? "playing" : "paused");
}

namespace {

using test::PlayerMedia;
using test::TestMediaPlayer;

struct MprisPlayerSpec {
  std::string name;
  PlayerMedia media;
};

struct MprisCase {
  std::string what;
  std::vector<MprisPlayerSpec> players;
  std::optional<PlayingMedia> shown;
};

// A query that comes back empty-handed because this shared machine was slow is asked again; a wrong
// answer stays wrong however often it is asked.
std::optional<PlayingMedia> media_query_settled(MediaSessions& sessions, const std::optional<PlayingMedia>& expected) {
  auto seen = sessions.now_playing();
  for (int attempt = 0; attempt < 20 && seen != expected && !seen; ++attempt) seen = sessions.now_playing();
  return seen;
}

TEST(MprisNowPlaying, TheFirstPlayingPlayerElseTheFirstPausedOne) {
  const std::vector<MprisCase> cases{
      {"no player", {}, std::nullopt},
      {"a paused player", {{"one", {"Paused", "Old Song", {"Band"}}}}, PlayingMedia{"Old Song", "Band", false}},
      {"a stopped player counts for nothing", {{"one", {"Stopped", "Old Song", {"Band"}}}}, std::nullopt},
      {"playing beats paused, listed first",
       {{"a", {"Paused", "Paused Song", {"P"}}}, {"b", {"Playing", "Playing Song", {"Q"}}}},
       PlayingMedia{"Playing Song", "Q", true}},
      {"playing beats paused, listed last",
       {{"a", {"Playing", "Playing Song", {"Q"}}}, {"b", {"Paused", "Paused Song", {"P"}}}},
       PlayingMedia{"Playing Song", "Q", true}},
      {"of two playing, the first by name",
       {{"zebra", {"Playing", "Second", {"Z"}}}, {"alpaca", {"Playing", "First", {"A"}}}},
       PlayingMedia{"First", "A", true}},
      {"artists joined, texts as sent",
       {{"one", {"Playing", "Für Elise", {"Ludwig", "Orchestra"}}}},
       PlayingMedia{"Für Elise", "Ludwig, Orchestra", true}},
      {"no artist", {{"one", {"Playing", "Radio", {}}}}, PlayingMedia{"Radio", "", true}},
  };
  for (const auto& c : cases) {
    test::PrivateSessionBus bus;
    std::vector<std::unique_ptr<TestMediaPlayer>> players;
    for (const auto& player : c.players) players.push_back(std::make_unique<TestMediaPlayer>(player.name, player.media));
    const auto sessions = open_media_sessions();
    ASSERT_NE(sessions, nullptr) << c.what;
    EXPECT_EQ(media_query_settled(*sessions, c.shown), c.shown) << c.what;
  }
}

TEST(MprisNowPlaying, FollowsThePlayerAsItChanges) {
  test::PrivateSessionBus bus;
  const auto sessions = open_media_sessions();
  ASSERT_NE(sessions, nullptr);
  auto player = std::make_unique<TestMediaPlayer>("changing", PlayerMedia{"Playing", "Title", {"Artist"}});
  const PlayingMedia playing{"Title", "Artist", true};
  EXPECT_EQ(media_query_settled(*sessions, playing), playing);
  player->set({"Paused", "Title", {"Artist"}});
  const PlayingMedia paused{"Title", "Artist", false};
  EXPECT_EQ(media_query_settled(*sessions, paused), paused);
  player.reset();
  EXPECT_EQ(sessions->now_playing(), std::nullopt);
}

// A player that owns its name and never answers costs the query its bound, not sd-bus's default of
// 25 seconds, and the players that do answer are still read. (The limit here is far above the bound,
// so that a busy machine does not fail it; a call left at the default would.)
TEST(MprisNowPlaying, AHungPlayerNeitherHoldsTheQueryNorHidesTheOthers) {
  test::PrivateSessionBus bus;
  test::SilentMediaPlayer hung("aaa.hung");
  TestMediaPlayer answering("zzz.answering", {"Playing", "Title", {"Artist"}});
  const auto sessions = open_media_sessions();
  ASSERT_NE(sessions, nullptr);
  const PlayingMedia expected{"Title", "Artist", true};
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(media_query_settled(*sessions, expected), expected);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(MprisNowPlaying, NoSessionBusMeansNoMediaSessions) {
  test::ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korrimand-bus");
  EXPECT_EQ(open_media_sessions(), nullptr);
}

}  // namespace
}  // namespace korrimand::platform
