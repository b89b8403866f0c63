/*
 * Puts test players on the session bus. TestMediaPlayer registers a read-only property table at
 * the MPRIS path, passing itself as the callbacks' userdata. It takes its bus name in the setup
 * its BusServiceThread runs. Its getters read media_ under mutex_, while set replaces it from the
 * test's thread. SilentMediaPlayer only takes a name on its own connection and never reads from
 * it.
 */
#include "support/media_player_posix.h"

#include <gtest/gtest.h>

namespace korrimand::test {
namespace {

std::string player_bus_name(const std::string& name) { return "org.mpris.MediaPlayer2." + name; }

}  // namespace

TestMediaPlayer::TestMediaPlayer(std::string name, PlayerMedia media) : name_(std::move(name)), media_(std::move(media)) {
  // The setup returns an empty string once both the table and the name are in place, and a message
  // otherwise.
  service_.emplace([this](sd_bus* bus) -> std::string {
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
                                 player_vtable, this) < 0 ||
        sd_bus_request_name(bus, player_bus_name(name_).c_str(), 0) < 0) {
      return "the player cannot take its name";
    }
    return "";
  });
}

void TestMediaPlayer::set(PlayerMedia media) {
  std::lock_guard lock(mutex_);
  media_ = std::move(media);
}

int TestMediaPlayer::get_status(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                                sd_bus_error*) {
  const auto& player = *static_cast<TestMediaPlayer*>(self);
  std::lock_guard lock(player.mutex_);
  return sd_bus_message_append(reply, "s", player.media_.status.c_str());
}

// a{sv}: the track id every player gives, the title and the artists.
int TestMediaPlayer::get_metadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                                  sd_bus_error*) {
  const auto& player = *static_cast<TestMediaPlayer*>(self);
  std::lock_guard lock(player.mutex_);
  // Each step runs only while the previous one succeeded, and the first negative code is the one
  // returned.
  int r = sd_bus_message_open_container(reply, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", "/org/korrimand/track/1");
  if (r >= 0) r = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", player.media_.title.c_str());
  if (r >= 0) r = sd_bus_message_open_container(reply, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(reply, "s", "xesam:artist");
  if (r >= 0) r = sd_bus_message_open_container(reply, 'v', "as");
  // Four containers are open here: the outer array, the dictionary entry, the variant and the
  // artist array. The loop below closes them innermost first; with no artists the array stays
  // empty.
  if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "s");
  for (const auto& artist : player.media_.artists) {
    if (r >= 0) r = sd_bus_message_append(reply, "s", artist.c_str());
  }
  for (int level = 0; level < 4 && r >= 0; ++level) r = sd_bus_message_close_container(reply);
  return r;
}

const sd_bus_vtable TestMediaPlayer::player_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", get_status, 0, 0),
    SD_BUS_PROPERTY("Metadata", "a{sv}", get_metadata, 0, 0),
    SD_BUS_VTABLE_END,
};

SilentMediaPlayer::SilentMediaPlayer(std::string name) {
  // EXPECT_GE records a failure and carries on rather than ending the test.
  EXPECT_GE(sd_bus_open_user(&bus_), 0);
  // The name is taken and then nothing on this connection is ever read again.
  EXPECT_GE(sd_bus_request_name(bus_, player_bus_name(name).c_str(), 0), 0);
}

SilentMediaPlayer::~SilentMediaPlayer() { sd_bus_flush_close_unref(bus_); }

}  // namespace korrimand::test
