#include "platform/now_playing.h"

// Now playing on a Linux desktop: the MPRIS players on the session bus, spoken through sd-bus.
// Each query lists the names "org.mpris.MediaPlayer2.*", asks every player for the properties of
// org.mpris.MediaPlayer2.Player at once (one GetAll each, all in flight together) and takes what has
// come back by the deadline: a player that hangs costs the bound, never more, and does not hide the
// others.

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/posix/bus_strings.h"

namespace korrimand::platform {
namespace {

using MprisDeadline = std::chrono::steady_clock::time_point;

constexpr std::string_view kMprisNamePrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kMprisPath = "/org/mpris/MediaPlayer2";
constexpr const char* kMprisPlayerInterface = "org.mpris.MediaPlayer2.Player";

// What one player answered; `answered` stays false for a player that did not answer in time.
struct MprisAnswer {
  std::string status;
  std::string title;
  std::vector<std::string> artists;
  bool answered = false;
};

// At least one microsecond: sd-bus takes 0 as "its default timeout", which is 25 seconds.
std::uint64_t mpris_usec_left(MprisDeadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<std::uint64_t>(std::max<std::int64_t>(left.count(), 1));
}

// The signature of what the variant that comes next holds; empty when it does not read.
std::string_view mpris_variant_type(sd_bus_message* message) {
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(message, nullptr, &contents) < 0 || contents == nullptr) return {};
  return contents;
}

// A variant that should hold a string; anything else is skipped and leaves `into` as it was.
int read_mpris_string(sd_bus_message* message, std::string& into) {
  if (mpris_variant_type(message) != "s") return sd_bus_message_skip(message, "v");
  const char* text = nullptr;
  const int r = sd_bus_message_read(message, "v", "s", &text);
  if (r >= 0) into = text;
  return r;
}

// xesam:artist is a list of strings; a player that sends one string is taken at its word too.
int read_mpris_artists(sd_bus_message* message, std::vector<std::string>& into) {
  const auto type = mpris_variant_type(message);
  if (type == "s") {
    std::string one;
    const int r = read_mpris_string(message, one);
    if (r >= 0) into.push_back(one);
    return r;
  }
  if (type != "as") return sd_bus_message_skip(message, "v");
  int r = sd_bus_message_enter_container(message, 'v', "as");
  if (r >= 0) r = read_bus_strings(message, into);
  if (r >= 0) r = sd_bus_message_exit_container(message);
  return r;
}

// A dictionary (a{sv}): `read_value` reads (or skips) the value of each key in turn.
template <typename ReadValue>
int read_mpris_dictionary(sd_bus_message* message, ReadValue&& read_value) {
  int r = sd_bus_message_enter_container(message, 'a', "{sv}");
  while (r >= 0 && (r = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
    const char* key = nullptr;
    r = sd_bus_message_read(message, "s", &key);
    if (r >= 0) r = read_value(std::string_view(key));
    if (r >= 0) r = sd_bus_message_exit_container(message);
  }
  if (r >= 0) r = sd_bus_message_exit_container(message);
  return r;
}

// Metadata: the title and the artists; every other key is skipped.
int read_mpris_metadata(sd_bus_message* message, MprisAnswer& answer) {
  if (mpris_variant_type(message) != "a{sv}") return sd_bus_message_skip(message, "v");
  int r = sd_bus_message_enter_container(message, 'v', "a{sv}");
  if (r >= 0) {
    r = read_mpris_dictionary(message, [&](std::string_view key) {
      return key == "xesam:title"    ? read_mpris_string(message, answer.title)
             : key == "xesam:artist" ? read_mpris_artists(message, answer.artists)
                                     : sd_bus_message_skip(message, "v");
    });
  }
  if (r >= 0) r = sd_bus_message_exit_container(message);
  return r;
}

// GetAll's answer: PlaybackStatus and Metadata.
int read_mpris_properties(sd_bus_message* reply, MprisAnswer& answer) {
  return read_mpris_dictionary(reply, [&](std::string_view key) {
    return key == "PlaybackStatus" ? read_mpris_string(reply, answer.status)
           : key == "Metadata"     ? read_mpris_metadata(reply, answer)
                                   : sd_bus_message_skip(reply, "v");
  });
}

int on_mpris_answer(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto& answer = *static_cast<MprisAnswer*>(userdata);
  answer.answered = true;
  // An error (no such interface, the bus's time-out) or a reply that does not read counts as silence.
  if (sd_bus_message_is_method_error(reply, nullptr) || read_mpris_properties(reply, answer) < 0) answer.status.clear();
  return 0;
}

std::string joined_artists(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) {
    if (!text.empty()) text += ", ";
    text += word;
  }
  return text;
}

// The first Playing player, else the first Paused one, in the order asked.
std::optional<PlayingMedia> choose_mpris_player(const std::vector<MprisAnswer>& answers) {
  for (const std::string_view wanted : {"Playing", "Paused"}) {
    for (const auto& answer : answers) {
      if (answer.answered && answer.status == wanted) {
        return PlayingMedia{answer.title, joined_artists(answer.artists), wanted == "Playing"};
      }
    }
  }
  return std::nullopt;
}

class MprisSessions final : public MediaSessions {
 public:
  explicit MprisSessions(sd_bus* bus) : bus_(bus) {}
  ~MprisSessions() override { sd_bus_flush_close_unref(bus_); }
  MprisSessions(const MprisSessions&) = delete;
  MprisSessions& operator=(const MprisSessions&) = delete;

  std::optional<PlayingMedia> now_playing() override {
    const MprisDeadline deadline = std::chrono::steady_clock::now() + media_query_bound;
    const auto players = player_names(deadline);
    if (players.empty()) return std::nullopt;
    return choose_mpris_player(ask_players(players, deadline));
  }

 private:
  // The bus names of the players, sorted so that the same players are always taken in one order.
  std::vector<std::string> player_names(MprisDeadline deadline) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    std::vector<std::string> names;
    int r = sd_bus_message_new_method_call(bus_, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "ListNames");
    if (r >= 0) r = sd_bus_call(bus_, call, mpris_usec_left(deadline), nullptr, &reply);
    if (r >= 0) r = read_bus_strings(reply, names);
    sd_bus_message_unref(call);
    sd_bus_message_unref(reply);
    if (r < 0) return {};
    std::erase_if(names, [](const std::string& name) { return !name.starts_with(kMprisNamePrefix); });
    std::ranges::sort(names);
    return names;
  }

  std::vector<MprisAnswer> ask_players(const std::vector<std::string>& players, MprisDeadline deadline) {
    std::vector<MprisAnswer> answers(players.size());
    std::vector<sd_bus_slot*> calls;
    for (std::size_t i = 0; i < players.size(); ++i) {
      sd_bus_slot* slot = nullptr;
      sd_bus_message* call = nullptr;
      int r = sd_bus_message_new_method_call(bus_, &call, players[i].c_str(), kMprisPath,
                                             "org.freedesktop.DBus.Properties", "GetAll");
      if (r >= 0) r = sd_bus_message_append(call, "s", kMprisPlayerInterface);
      if (r >= 0) r = sd_bus_call_async(bus_, &slot, call, on_mpris_answer, &answers[i], mpris_usec_left(deadline));
      sd_bus_message_unref(call);
      if (r >= 0) {
        calls.push_back(slot);
      } else {
        answers[i].answered = true;  // nothing to wait for
      }
    }
    wait_for_answers(answers, deadline);
    // Dropping a slot cancels its call: a late answer finds nobody waiting and is thrown away.
    for (auto* slot : calls) sd_bus_slot_unref(slot);
    return answers;
  }

  void wait_for_answers(const std::vector<MprisAnswer>& answers, MprisDeadline deadline) {
    const auto all_answered = [&] {
      return std::ranges::all_of(answers, [](const MprisAnswer& answer) { return answer.answered; });
    };
    while (!all_answered()) {
      const int r = sd_bus_process(bus_, nullptr);
      if (r < 0) return;
      if (r > 0) continue;
      if (std::chrono::steady_clock::now() >= deadline) return;
      if (sd_bus_wait(bus_, mpris_usec_left(deadline)) < 0) return;
    }
  }

  sd_bus* bus_;
};

}  // namespace

std::unique_ptr<MediaSessions> open_media_sessions() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  return std::make_unique<MprisSessions>(bus);
}

}  // namespace korrimand::platform
