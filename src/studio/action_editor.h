#pragma once
// The action editor of the inspector: a kind chooser and the fields of each kind, used for a tile's
// tap and hold, an alternate's tap, the steps of a macro and the two actions of a switch. Values the
// compiler or the runners would refuse are refused here, in their words, before they reach the
// document.

#include <string>
#include <string_view>
#include <vector>

#include "profile/profile.h"
#include "studio/studio_app.h"

namespace korrimand::studio {

/// Where an editor sits, which decides the kinds it offers.
enum class ActionPlace { tap, hold, alternate_tap, macro_step, switch_branch };

/// The word the kind chooser shows for an action type ("page" for goto_page, "macro" for sequence).
[[nodiscard]] std::string_view action_kind_word(ActionType type);

/// The kinds offered at a place, in the chooser's order: "repeat" only for a hold, "delay" only as a
/// macro step, no "macro" or "toggle" as a step and no "toggle" inside a switch.
[[nodiscard]] std::vector<ActionType> offered_action_kinds(ActionPlace place);

/// An action of that type as the chooser starts it (links start as "https://").
[[nodiscard]] ActionSpec default_action(ActionType type);

/// The milliseconds a macro's delay steps wait, as the card rounds each one.
[[nodiscard]] unsigned macro_wait_ms(const ActionSpec& macro);

/// What an editor reads beside its action: the document, the registry, the tile being edited.
struct ActionEditing {
  StudioApp& app;
  const TileSpec& tile;  ///< the tile as edited this frame
  std::string profile_name{};
};

/// Draws the editor under `label` (such as "Tap" or "Tap step 2"); true when `action` changed.
bool action_editor(ActionEditing& editing, const std::string& label, ActionSpec& action, ActionPlace place);

}  // namespace korrimand::studio
