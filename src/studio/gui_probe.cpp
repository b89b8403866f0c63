#include "studio/gui_probe.h"

#include <imgui_internal.h>

#include <map>
#include <string>

namespace korrimand::studio {
namespace {

// The items of one frame, keyed by label (a std::less<> map, so a string_view finds them).
struct ProbedFrame {
  ImGuiContext* context = nullptr;
  int number = -1;
  std::map<std::string, ProbedItem, std::less<>> items;
};

// Studio's frames all run on its window thread; a test's driver runs them on the test's thread.
thread_local bool probe_on = false;
thread_local ProbedFrame probe_current;
thread_local ProbedFrame probe_previous;

bool within_frame() {
  return GImGui->WithinFrameScope;
}

void note_probed_item(std::string_view label) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  const int number = ImGui::GetFrameCount();
  if (probe_current.context != context || probe_current.number != number) {
    probe_previous = std::move(probe_current);
    probe_current = ProbedFrame{context, number, {}};
  }
  const bool enabled = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
  probe_current.items.try_emplace(std::string(label), ProbedItem{ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                                 enabled, ImGui::IsItemVisible()});
}

}  // namespace

void enable_gui_probe(bool on) {
  probe_on = on;
  probe_current = {};
  probe_previous = {};
}

void note_item(std::string_view label) {
  if (probe_on) note_probed_item(label);
}

std::optional<ProbedItem> find_item(std::string_view label) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (context == nullptr) return std::nullopt;
  // The frame counter moves on at NewFrame, so inside a frame the finished one is the number before.
  const int finished = ImGui::GetFrameCount() - (within_frame() ? 1 : 0);
  for (const ProbedFrame* frame : {&probe_current, &probe_previous}) {
    if (frame->context != context || frame->number != finished) continue;
    const auto found = frame->items.find(label);
    if (found == frame->items.end()) return std::nullopt;
    return found->second;
  }
  return std::nullopt;
}

}  // namespace korrimand::studio
