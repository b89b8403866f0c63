/*
 * Maps a media action's name, ASCII-lower-cased, onto one of seven media keys through a table of
 * fourteen accepted spellings.
 */
#include "actions/media_keys.h"

#include <array>
#include <string>
#include <utility>

namespace korrimand::actions {
namespace {

using platform::MediaKey;

constexpr std::array<std::pair<std::string_view, MediaKey>, 14> media_names{{
    {"play", MediaKey::play_pause},      {"playpause", MediaKey::play_pause},   {"play_pause", MediaKey::play_pause},
    {"next", MediaKey::next_track},      {"nexttrack", MediaKey::next_track},   {"prev", MediaKey::previous_track},
    {"previous", MediaKey::previous_track}, {"prevtrack", MediaKey::previous_track}, {"stop", MediaKey::stop},
    {"mute", MediaKey::mute},            {"volup", MediaKey::volume_up},        {"volume_up", MediaKey::volume_up},
    {"voldown", MediaKey::volume_down},  {"volume_down", MediaKey::volume_down},
}};

}  // namespace

Result<MediaKey> media_key_named(std::string_view name) {
  // Only A-Z are lowered, so other bytes are compared as they are. "VolUp" becomes "volup", which
  // is volume_up, and the error quotes the lowered name.
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [known, key] : media_names) {
    if (known == lowered) return key;
  }
  return fail("unknown media key {}", lowered);
}

}  // namespace korrimand::actions
