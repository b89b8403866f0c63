#pragma once
// What the inspector keeps between frames beside the document: typed values it refused, the armed
// chord recorder, the windows listed for "+ a running window". Undo neither records nor restores it.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "context/foreground.h"

namespace korrimand::studio {

/// A typed value the inspector would not write into the document, and the words that say why.
struct RefusedText {
  std::string text{};
  std::string reason{};
};

struct InspectorState {
  /// Refused values by field label; they belong to the tile or profile shown when they were typed.
  std::map<std::string, RefusedText, std::less<>> refused{};
  std::string refused_for{};  ///< which selection and view the refused values belong to
  /// The "Chord" field whose recorder waits for the next key press.
  std::optional<std::string> recording{};
  bool recorder_drawn = false;  ///< the armed recorder was drawn this frame; one that was not lets go
  /// Where "+ a running window" reads the visible programs (tests give a list of their own).
  std::function<std::vector<ProgramWindow>()> running_programs = list_windows;
  std::vector<ProgramWindow> listed_programs{};  ///< read when the menu opened
};

}  // namespace korrimand::studio
