#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "studio/stage_edits.h"
#include "studio/studio_view.h"

namespace korrimand::studio {
namespace {

bool named_key_pressed(ImGuiKey key, bool repeat = false) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat); }

bool is_tile_cell(const StudioView& view, ImGuiID id) {
  return std::ranges::any_of(view.cells, [id](const CellOnScreen& cell) { return cell.id == id; });
}

// The stage has the keyboard unless a field, a held control, a menu or dialog, a drag or the chord
// recorder has it, or the keyboard's focus rests on another control: on a text field even after
// Enter left it, elsewhere while the focus shows.
bool keyboard_on_tiles(const StudioApp& app, const StudioView& view) {
  const auto& io = ImGui::GetIO();
  if (io.WantTextInput || ImGui::IsAnyItemActive() || app.inspector_state.recording) return false;
  if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) return false;
  if (!std::holds_alternative<std::monostate>(app.drag)) return false;
  const auto& context = *ImGui::GetCurrentContext();
  const ImGuiID focus = context.NavId;
  if (focus == 0 || is_tile_cell(view, focus)) return true;
  if (focus == context.InputTextState.ID) return false;
  return context.NavDisableHighlight;
}

// The arrow moved the selection, so ImGui's own navigation must not move the focus elsewhere too.
void keep_arrow_from_navigation() {
  auto& context = *ImGui::GetCurrentContext();
  context.NavInitRequest = context.NavInitRequestFromMove = false;
  ImGui::NavMoveRequestCancel();
}

struct ArrowStep {
  ImGuiKey key;
  int columns;
  int rows;
};

constexpr ArrowStep arrow_steps[] = {
    {ImGuiKey_LeftArrow, -1, 0}, {ImGuiKey_RightArrow, 1, 0}, {ImGuiKey_UpArrow, 0, -1}, {ImGuiKey_DownArrow, 0, 1}};

void move_by_arrows(StudioApp& app, StudioView& view) {
  for (const auto& step : arrow_steps) {
    if (!named_key_pressed(step.key, true)) continue;
    // At the page's edge the selection stays, and so does the focus.
    keep_arrow_from_navigation();
    if (move_selection(app, step.columns, step.rows)) view.focus_selected_cell = true;
    return;
  }
}

}  // namespace

void handle_tile_keys(StudioApp& app, StudioView& view) {
  if (app.selection.profile >= app.profiles.size() || !keyboard_on_tiles(app, view)) return;
  const auto& io = ImGui::GetIO();
  const TileSlot selected{app.selection.page, app.selection.tile};
  if (io.KeyCtrl) {
    if (named_key_pressed(ImGuiKey_C)) {
      copy_tile(app, selected);
    } else if (named_key_pressed(ImGuiKey_X)) {
      cut_tile(app, selected);
    } else if (named_key_pressed(ImGuiKey_V)) {
      paste_tile(app, selected);
    }
    return;
  }
  if (named_key_pressed(ImGuiKey_Delete)) {
    clear_tile(app, selected);
    return;
  }
  move_by_arrows(app, view);
}

DialogKey dialog_key() {
  if (ImGui::IsWindowAppearing()) return DialogKey::none;
  if (named_key_pressed(ImGuiKey_Escape)) return DialogKey::cancel;
  if (named_key_pressed(ImGuiKey_Enter) || named_key_pressed(ImGuiKey_KeyPadEnter)) return DialogKey::confirm;
  return DialogKey::none;
}

}  // namespace korrimand::studio
