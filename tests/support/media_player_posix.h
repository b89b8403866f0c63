#pragma once
// A media player of the test's own on the session bus (session_bus.h): it owns
// "org.mpris.MediaPlayer2.<name>" and serves PlaybackStatus and Metadata (xesam:title, xesam:artist)
// of org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2 from a thread of its own. The test
// changes what it plays at any time; the player is gone from the bus when the object goes.

#include <systemd/sd-bus.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/bus_service_posix.h"

namespace korrimand::test {

/// What the player reports.
struct PlayerMedia {
  std::string status;  ///< PlaybackStatus: "Playing", "Paused" or "Stopped"
  std::string title;
  std::vector<std::string> artists;
};

class TestMediaPlayer {
 public:
  TestMediaPlayer(std::string name, PlayerMedia media);
  TestMediaPlayer(const TestMediaPlayer&) = delete;
  TestMediaPlayer& operator=(const TestMediaPlayer&) = delete;

  void set(PlayerMedia media);

 private:
  static int get_status(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self, sd_bus_error*);
  static int get_metadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                          sd_bus_error*);
  static const sd_bus_vtable player_vtable[];

  std::string name_;
  mutable std::mutex mutex_;
  PlayerMedia media_;
  std::optional<BusServiceThread> service_;  ///< last: it stops serving before the rest goes
};

/// A player that takes its name on the bus and never answers a call: a hung program.
class SilentMediaPlayer {
 public:
  explicit SilentMediaPlayer(std::string name);
  ~SilentMediaPlayer();
  SilentMediaPlayer(const SilentMediaPlayer&) = delete;
  SilentMediaPlayer& operator=(const SilentMediaPlayer&) = delete;

 private:
  sd_bus* bus_ = nullptr;
};

}  // namespace korrimand::test
