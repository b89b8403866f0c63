#pragma once
// The condition of an alternate: the kinds a tile can use, each with its fields. A condition made
// of parts (all, any, not) is written by hand; the editor shows it and leaves it as it is.

#include <string>
#include <string_view>

#include "profile/profile.h"
#include "studio/inspector_state.h"

namespace korrimand::studio {

/// The word the kind chooser shows for a condition type; empty for the kinds it does not offer.
[[nodiscard]] std::string_view condition_kind_word(CondType type);

/// A condition of that type with the values it starts from ("09:00" to "17:00" for a time span).
[[nodiscard]] Cond default_condition(CondType type);

/// Draws the "When" row under `label`; true when `cond` changed.
bool condition_editor(InspectorState& state, const std::string& label, Cond& cond);

}  // namespace korrimand::studio
