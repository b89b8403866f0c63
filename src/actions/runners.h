#pragma once
// The PC-side actions that are not typed: programs, shell commands, web requests, links, and the
// replay of whole actions (a toggle's branches, sequences with delays).

#include <span>
#include <string>
#include <string_view>

#include "actions/action_state.h"
#include "base/error.h"
#include "profile/profile.h"

namespace korrimand::actions {

/// Runs "media", "launch", "shell", "http", "url" and "text"; any other type succeeds doing nothing.
[[nodiscard]] Status run_action(const ActionSpec& action);

/// Runs an action the PC replays in full: "key", "toggle" (flipped in `state`), "sequence" (with
/// "delay" steps), and `run_action` for everything else.
[[nodiscard]] Status run_pc_action(const ActionSpec& action, ActionState& state);

/// Starts the program at `path` with the arguments exactly as given, spaces inside them kept.
[[nodiscard]] Status run_program(std::string_view path, std::span<const std::string> args);

/// Opens an https link with the desktop's handler; anything else is refused.
[[nodiscard]] Status open_link(std::string_view link);

}  // namespace korrimand::actions
