#pragma once
// What the deck drew by itself, and so what the daemon must send whole again: one table says, for
// each such moment, which of the strip's pictures and the page's live tiles are forgotten.

#include "daemon/state.h"

namespace korrimand::daemon {

enum class DeckDrew {
  new_link,         ///< a deck found: it shows whatever it started with
  profile_switch,   ///< a profile shown on the daemon's word
  switch_answered,  ///< the deck reported the first page of the profile the daemon switched to
  page_turned,      ///< a page the deck turned to by itself, or the one it shows after a sync's reload
  sync,             ///< a sync's reload, its check mark standing in the dial's place for a second
  accent_change,    ///< the strip redrawn in another accent
  card_down,        ///< a notice card taken down: the strip under it drawn again
};

/// Forgets what the deck drew over at `moment`: a card that was up, the dial (held back a while after
/// a sync), the icon of the program in front, and the page's live tiles with their lights and
/// alternates.
void forget_after(DaemonState& state, DeckDrew moment);

}  // namespace korrimand::daemon
