#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "studio/gui_probe.h"
#include "studio/studio_view.h"

namespace korrimand::studio {
namespace {

// The item the pointer rests on, and since when. One pointer rests on one item at a time and only
// the window's thread draws, so one record serves; another ImGui context starts it afresh.
struct HoverWatch {
  ImGuiContext* context = nullptr;
  ImGuiID item = 0;
  double since = 0;
  int last_frame = -1;
};

HoverWatch hover_watch;

constexpr float hover_gap = 4;
constexpr float hover_wrap_ems = 26;

ImGuiID hovered_item_key() {
  if (const auto id = ImGui::GetItemID(); id != 0) return id;
  // Text has no id: its place names it.
  const ImVec2 corners[2] = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  return ImHashData(corners, sizeof corners);
}

bool rested_long_enough(ImGuiID item) {
  auto* context = ImGui::GetCurrentContext();
  const int frame = ImGui::GetFrameCount();
  const double now = ImGui::GetTime();
  if (hover_watch.context != context || hover_watch.item != item || hover_watch.last_frame < frame - 1) {
    hover_watch = HoverWatch{context, item, now, frame};
  }
  hover_watch.last_frame = frame;
  return now - hover_watch.since >= hover_delay;
}

// Against the item's lower or upper edge, inside the current window's width, wrapped to fit it; the
// other side when the display has no room.
void place_beside_item(const char* text, HoverSide side) {
  const auto& style = ImGui::GetStyle();
  const ImVec2 item_min = ImGui::GetItemRectMin();
  const ImVec2 item_max = ImGui::GetItemRectMax();
  const float left = ImGui::GetWindowPos().x;
  const float right = left + ImGui::GetWindowWidth();
  const float wrap = std::max(std::min(ImGui::GetFontSize() * hover_wrap_ems, right - left - 2 * style.WindowPadding.x),
                              ImGui::GetFontSize() * 8);
  const ImVec2 text_size = ImGui::CalcTextSize(text, nullptr, false, wrap);
  const ImVec2 size(text_size.x + 2 * style.WindowPadding.x, text_size.y + 2 * style.WindowPadding.y);
  const float x = std::clamp(item_min.x, left, std::max(left, right - size.x));
  bool below = side == HoverSide::below;
  if (below && item_max.y + hover_gap + size.y > ImGui::GetIO().DisplaySize.y) below = false;
  if (!below && item_min.y - hover_gap - size.y < 0) below = true;
  const float y = below ? item_max.y + hover_gap : item_min.y - hover_gap - size.y;
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextUnformatted(text);
  note_item("hover text");
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

}  // namespace

void hover_text(const char* text, HoverSide side) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  if (!rested_long_enough(hovered_item_key())) return;
  if (side != HoverSide::pointer) {
    place_beside_item(text, side);
    return;
  }
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text);
  note_item("hover text");
  ImGui::EndTooltip();
}

std::optional<double> hover_wait() {
  if (hover_watch.context != ImGui::GetCurrentContext() || hover_watch.last_frame != ImGui::GetFrameCount()) {
    return std::nullopt;
  }
  const double left = hover_watch.since + hover_delay - ImGui::GetTime();
  if (left <= 0) return std::nullopt;
  return left;
}

}  // namespace korrimand::studio
