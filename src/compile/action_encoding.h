#pragma once
// Taps and holds as the 4-byte codes of the card. Deck-side actions are encoded whole; PC-side ones
// take an entry of the PC-side action table and the deck reports its index back.

#include <vector>

#include "base/error.h"
#include "compile/chord.h"
#include "compile/config_format.h"
#include "profile/profile.h"

namespace korrimand {

inline constexpr std::size_t max_pc_actions = 255;
inline constexpr std::size_t max_macro_steps = 65535;
inline constexpr unsigned max_step_ms = 2550;
inline constexpr unsigned max_macro_wait_ms = 5000;

/// The tables that encodings append to, shared by every tile of one compilation.
struct ActionTables {
  std::vector<ActionSpec> pc_actions;
  std::vector<card::ActionCode> macro_steps;
};

/// Encodes one action, appending PC-side actions and macro steps to the tables as they are met.
/// Chords go through `translate` to the keys the deck types.
[[nodiscard]] Result<card::ActionCode> encode_action(const ActionSpec& action, ActionTables& tables,
                                                     const ChordTranslator& translate);

/// A delay's or a repeat's milliseconds must fit the one byte of 10 ms units that the card keeps.
[[nodiscard]] Status check_step_time(ActionType type, unsigned long long ms);

/// True for the kinds the PC runs: media, PC actions and the pin toggle.
[[nodiscard]] bool runs_on_pc(card::ActionKind kind);

/// True for the kinds the deck runs by itself.
[[nodiscard]] bool runs_on_deck(card::ActionKind kind);

}  // namespace korrimand
