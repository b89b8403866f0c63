// `korrimand run` with a "media" live tile, against a virtual deck, on a private session bus where
// the test plays the media player: the tile shows what the player plays, its pause, and "--" once
// the player has gone, as the deck's screen shows them.

#include <filesystem>

#include "daemon/daemon_process.h"
#include "home/one_value_settings.h"
#include "picture/image.h"
#include "platform/files.h"
#include "profile/grid.h"
#include "profile/profile_json.h"
#include "render/live_face.h"
#include "render/raw.h"
#include "support/media_player_posix.h"
#include "support/session_bus.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;

// One page of one tile: the media face in slot 0 of the default 4 x 3 grid.
constexpr std::string_view media_profile = R"({"name": "default", "pages": [[{"label": "MUSIC", "live": "media"}]]})";

class DaemonMedia : public test::DaemonProcess {
 protected:
  test::PrivateSessionBus bus;
  const TileRect place = tile_rect(4, 3, 0);

  void SetUp() override {
    DaemonProcess::SetUp();
    bus_address = bus.address();
    for (const auto& file : std::filesystem::directory_iterator(data() / "profiles")) std::filesystem::remove(file);
    ASSERT_TRUE(platform::replace_file(data() / "profiles" / "default.json", media_profile));
  }

  void TearDown() override {
    if (!daemon) return;
    daemon->terminate();
    (void)daemon->wait(5s);
  }

  // The tile as the deck's screen shows it.
  Canvas shown_tile(const std::string& shot_name) {
    const auto shot = screenshot(shot_name);
    return shot.width > 0 ? cut(shot, place.x, place.y, place.width, place.height) : Canvas{};
  }

  // The face the daemon is to paint, as the panel shows it (RGB565 at the default brightness), with
  // the light along its bottom edge.
  Canvas expected_tile(const std::optional<NowPlaying>& media) const {
    const auto profile = profile_from_json(media_profile);
    const auto base = live_tile(profile->pages[0][0], std::nullopt, place.width, place.height,
                                read_hold_mark(std::nullopt));
    const auto face = draw_media_face(base, media);
    auto tile = *raw_to_canvas(to_raw(face.canvas, read_brightness(std::nullopt)), place.width, place.height);
    const Rgb light = unpack_rgb565(accent_light_value(face.light, false));
    fill_rect(tile, 2, place.height - 2, place.width - 4, 2, light);
    return tile;
  }

  bool tile_becomes(const std::optional<NowPlaying>& media, const std::string& shot_name) {
    const auto expected = expected_tile(media);
    return eventually([&] { return shown_tile(shot_name) == expected; });
  }
};

TEST_F(DaemonMedia, TheTileShowsWhatThePlayerPlaysItsPauseAndNothingOnceItHasGone) {
  start_deck();
  ASSERT_EQ(korrimand({"sync"}).exit_code, 0);
  auto player = std::make_unique<test::TestMediaPlayer>("korrimandtest", test::PlayerMedia{"Playing", "Title", {"Artist"}});
  start_daemon();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)")) << output();

  EXPECT_TRUE(tile_becomes(NowPlaying{"Title", "Artist", true}, "playing.png")) << output();
  player->set({"Paused", "Title", {"Artist"}});
  EXPECT_TRUE(tile_becomes(NowPlaying{"Title", "Artist", false}, "paused.png")) << output();
  player.reset();
  EXPECT_TRUE(tile_becomes(std::nullopt, "gone.png")) << output();
}

}  // namespace
}  // namespace korrimand
