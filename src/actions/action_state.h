#pragma once
// What the daemon's actions keep between presses: the toggles and the timers, each with its file in
// the data folder. The daemon owns one and hands it to the runners.

#include <filesystem>

#include "actions/timers.h"
#include "actions/toggles.h"

namespace korrimand::actions {

struct ActionState {
  Toggles toggles;
  Timers timers;
};

/// The toggles and timers as deck-toggles.tsv and deck-timers.tsv in `data_folder` hold them.
[[nodiscard]] inline ActionState load_action_state(const std::filesystem::path& data_folder) {
  return {load_toggles(data_folder), load_timers(data_folder)};
}

}  // namespace korrimand::actions
