#include "actions/typing.h"

#include "actions/key_events.h"
#include "actions/media_keys.h"
#include "compile/chord.h"
#include "platform/key_input.h"

namespace korrimand::actions {

Status type_chord(std::string_view chord) {
  const auto parsed = parse_chord(chord);
  if (!parsed) return std::unexpected(parsed.error());
  // The layout asked is the one of the typing thread, not the one of the window in front.
  const auto events = chord_events(*parsed, platform::layout_key_for);
  if (!events) return std::unexpected(events.error());
  return platform::send_inputs(*events, "sent");
}

Status type_text(std::string_view text) {
  return platform::send_inputs(text_events(text), "typed");
}

Status press_media_key(std::string_view name) {
  const auto key = media_key_named(name);
  if (!key) return std::unexpected(key.error());
  return platform::press_media_key(*key);
}

}  // namespace korrimand::actions
