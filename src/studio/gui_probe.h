#pragma once
// Where Studio's labelled controls were drawn, for tests that find a widget by its label the way a
// user finds it by its text. The frame code notes each labelled control right after drawing it;
// while the probe is off (always, outside tests) a note costs one branch.

#include <imgui.h>

#include <optional>
#include <string_view>

namespace korrimand::studio {

/// One noted control, in screen coordinates of the last finished frame.
struct ProbedItem {
  ImVec2 min;
  ImVec2 max;
  bool enabled = true;  ///< false inside ImGui::BeginDisabled
  bool visible = true;  ///< false when clipped away (scrolled out of its window)

  [[nodiscard]] ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
};

/// Switches the probe on or off for the current thread's frames (tests only); off forgets what
/// was noted.
void enable_gui_probe(bool on);

/// Notes ImGui's last item under `label` for the current frame, when the probe is on. A label noted
/// twice in one frame keeps its first item.
void note_item(std::string_view label);

/// The item noted under `label` in the last finished frame of the current ImGui context, if any:
/// called between frames, the frame just rendered; called inside a frame, the one before.
[[nodiscard]] std::optional<ProbedItem> find_item(std::string_view label);

}  // namespace korrimand::studio
