// The inspector's profile view edits the three typed fields through the session's pending text
// edits. The tile editors, the backdrop editor and the rest of the inspector come with the next part
// of Studio; until then the panel shows what the selection holds, read only.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "profile/describe_cond.h"
#include "studio/gui_probe.h"
#include "studio/session.h"
#include "studio/studio_view.h"

namespace korrimand::studio {
namespace {

const char* field_label(TextField field) {
  switch (field) {
    case TextField::name: return "Name";
    case TextField::programs: return "Programs";
    case TextField::title: return "Title has";
  }
  return "";
}

const char* field_hint(TextField field) {
  switch (field) {
    case TextField::name: return "";
    case TextField::programs: return "comma separated, e.g. olk.exe, outlook.exe";
    case TextField::title: return "any window title";
  }
  return "";
}

const char* field_hover(TextField field) {
  switch (field) {
    case TextField::name: return "the file it is saved as, and the twelve bytes the deck stores";
    case TextField::programs: return "the programs that bring this profile up when they are in front";
    case TextField::title:
      return "and the window title must contain this, e.g. a repository or client name. Leave empty to follow the "
             "application whatever it has open.";
  }
  return "";
}

// The field shows the pending text while there is one, else the stored value; ImGui keeps its own
// copy while the field has the keyboard.
void draw_text_field(StudioApp& app, TextField field) {
  const auto& profile = app.profiles[app.selection.profile];
  const bool pending = app.pending_edit && app.pending_edit->field == field;
  const auto shown = pending ? app.pending_edit->text : text_field_value(profile, field);
  const auto id = fmt::format("##{}", field_label(field));
  ImGui::TextUnformatted(field_label(field));
  hover_text(field_hover(field));
  ImGui::SetNextItemWidth(-1);
  std::array<char, 1024> text{};
  shown.copy(text.data(), text.size() - 1);
  if (ImGui::InputTextWithHint(id.c_str(), field_hint(field), text.data(), text.size())) {
    edit_text(app, field, text.data());
  }
  note_item(field_label(field));
  if (ImGui::IsItemDeactivated()) commit_text_edit(app);
  if (field == TextField::name && pending) {
    if (const auto problem = pending_edit_problem(app)) ImGui::TextColored(ImVec4(0.97F, 0.64F, 0, 1), "%s", problem->c_str());
  }
  ImGui::Spacing();
}

void draw_profile_view(StudioApp& app) {
  const auto& profile = app.profiles[app.selection.profile];
  ImGui::TextDisabled("profile");
  ImGui::TextUnformatted(profile.name.c_str());
  ImGui::Separator();
  if (ImGui::CollapsingHeader("Identity", ImGuiTreeNodeFlags_DefaultOpen)) draw_text_field(app, TextField::name);
  if (ImGui::CollapsingHeader("Follows", ImGuiTreeNodeFlags_DefaultOpen)) {
    draw_text_field(app, TextField::programs);
    draw_text_field(app, TextField::title);
  }
  if (ImGui::CollapsingHeader("Backdrop", ImGuiTreeNodeFlags_DefaultOpen)) {
    const auto& screen = app.profiles[app.selection.profile].screen;
    ImGui::TextDisabled("image: %s", screen && !screen->image.empty() ? screen->image.c_str() : "none");
    ImGui::TextDisabled("colour: %s", screen && !screen->color.empty() ? screen->color.c_str() : "the deck's own slate");
    ImGui::TextDisabled("tint: %d", screen ? screen->tint : 0);
    ImGui::TextDisabled("drop an image on the strip to set it");
  }
}

std::string action_summary(const ActionSpec& action) {
  if (action.type == ActionType::none) return "nothing";
  return std::string(action_type_name(action.type));
}

void draw_tile_view(const StudioApp& app) {
  const auto& pages = app.profiles[app.selection.profile].pages;
  if (app.selection.page >= pages.size() || app.selection.tile >= pages[app.selection.page].size()) return;
  const auto& tile = pages[app.selection.page][app.selection.tile];
  ImGui::TextDisabled("page %zu", app.selection.page + 1);
  ImGui::Text("tile %zu", app.selection.tile + 1);
  ImGui::Separator();
  if (ImGui::CollapsingHeader("Face", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::TextDisabled("label: %s", tile.label.empty() ? "(none)" : tile.label.c_str());
    ImGui::TextDisabled("picture: %s", tile.icon.empty() ? "(none)" : tile.icon.c_str());
    ImGui::TextDisabled("colour: %s", tile.bg.c_str());
    if (tile.live) ImGui::TextDisabled("live: %s", std::string(live_kind_name(tile.live->kind)).c_str());
  }
  if (ImGui::CollapsingHeader("Tap", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::TextDisabled("%s%s", action_summary(tile.tap).c_str(), tile.tap_confirm ? ", asks first" : "");
  }
  if (ImGui::CollapsingHeader("Hold  >550ms", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::TextDisabled("%s%s", action_summary(tile.hold).c_str(), tile.hold_confirm ? ", asks first" : "");
  }
  if (ImGui::CollapsingHeader("Alternates", ImGuiTreeNodeFlags_DefaultOpen)) {
    if (tile.when.empty()) ImGui::TextDisabled("none");
    for (const auto& variant : tile.when) ImGui::TextDisabled("when %s", describe_cond(variant.cond).c_str());
  }
  ImGui::Spacing();
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped("editing tiles here comes with the next version of Studio");
  ImGui::PopStyleColor();
}

}  // namespace

void draw_inspector(StudioApp& app, StudioView&) {
  if (app.selection.profile >= app.profiles.size()) return;
  if (app.inspector == InspectorView::profile) {
    draw_profile_view(app);
  } else {
    draw_tile_view(app);
  }
}

}  // namespace korrimand::studio
