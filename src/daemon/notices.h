#pragma once
// Notices on the strip: the one entry every producer calls (the command line's `notify`, finished
// timers, later package rules), the short queue, and the card shown for a few seconds and taken down.

#include <string_view>

#include "daemon/state.h"

namespace korrimand::daemon {

/// At most this many notices wait; a new one pushes the oldest out.
inline constexpr std::size_t max_waiting_notices = 4;

/// The notice as its card shows it: source and text folded for the deck, trimmed and fitted (the
/// source to 31 characters, "Notice" when that leaves nothing; the text to 62).
[[nodiscard]] handoff::Notice shown_notice(std::string_view source, std::string_view text);

/// Takes a notice for the strip, or says in the log why not. `connected` is the producer's view of
/// the link (a finished timer always counts as connected).
void notify(DaemonState& state, bool connected, std::string_view source, std::string_view text);

/// The tick's part: takes a card down when its time is up, else puts the next waiting one up.
void notices_step(DaemonState& state);

/// True while a card covers the strip (the status frame is then sent unchanged).
[[nodiscard]] inline bool card_up(const DaemonState& state) { return state.notice_until.has_value(); }

}  // namespace korrimand::daemon
