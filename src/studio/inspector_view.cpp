// The inspector's profile view: the three typed fields through the session's pending text edits,
// the running windows a profile can follow, and the backdrop, edited on a copy like a tile. The
// tile view is in inspector_tile.cpp.

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/letter_case.h"
#include "profile/profile_rules.h"
#include "studio/colour_picker.h"
#include "studio/file_requests.h"
#include "studio/gui_probe.h"
#include "studio/inspector_fields.h"
#include "studio/inspector_parts.h"
#include "studio/session.h"
#include "studio/studio_view.h"
#include "platform/wording.h"

namespace korrimand::studio {
namespace {

// The label serves as the field's caption, its ImGui id after "##" and its probe label.
const char* field_label(TextField field) {
  switch (field) {
    case TextField::name: return "Name";
    case TextField::programs: return "Programs";
    case TextField::title: return "Title has";
  }
  // Reached only for a value outside the three named fields.
  return "";
}

std::string field_hint(TextField field) {
  switch (field) {
    case TextField::name: return "";
    // The example programs come from the platform's wording, so the hint fits the system Studio
    // runs on.
    case TextField::programs: return fmt::format("comma separated, e.g. {}", platform::system_wording().example_programs);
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
  // A pending edit belongs to one field; the others keep showing their stored values.
  const bool pending = app.pending_edit && app.pending_edit->field == field;
  const auto shown = pending ? app.pending_edit->text : text_field_value(profile, field);
  const auto id = fmt::format("##{}", field_label(field));
  ImGui::TextUnformatted(field_label(field));
  hover_text(field_hover(field));
  ImGui::SetNextItemWidth(-1);
  // A zeroed fixed buffer: at most 1023 bytes are copied, so the last byte stays the terminator
  // and longer text is shown cut.
  std::array<char, 1024> text{};
  shown.copy(text.data(), text.size() - 1);
  // Each keystroke goes to edit_text as a pending edit; it becomes final only through
  // commit_text_edit, called the frame the field lets go of the keyboard.
  if (ImGui::InputTextWithHint(id.c_str(), field_hint(field).c_str(), text.data(), text.size())) {
    edit_text(app, field, text.data());
  }
  note_item(field_label(field));
  if (ImGui::IsItemDeactivated()) commit_text_edit(app);
  // Only the Name field shows a problem, and only for its own pending text.
  if (field == TextField::name && pending) {
    if (const auto problem = pending_edit_problem(app)) ImGui::TextColored(ImVec4(0.97F, 0.64F, 0, 1), "%s", problem->c_str());
  }
  ImGui::Spacing();
}

// A program picked from the windows on screen joins the profile's programs as one undo step.
void follow_program(StudioApp& app, const std::string& process) {
  auto& profile = app.profiles[app.selection.profile];
  // ASCII case is ignored, so a listed "Code.exe" already covers "code.exe"; a known program only
  // sets an info status and records no undo step.
  const bool known = std::ranges::any_of(profile.match, [&](const std::string& program) {
    return equal_ignoring_ascii_case(program, process);
  });
  if (known) {
    set_status(app, StatusKind::info, fmt::format("{} is already on this profile", process));
    return;
  }
  const auto label = fmt::format("{} now follows {}", profile.name, process);
  // record_undo is called before the program is appended, giving the pick a step of its own, e.g.
  // "Work now follows code.exe".
  record_undo(app, label);
  app.profiles[app.selection.profile].match.push_back(process);
  refresh_unsaved(app);
  set_status(app, StatusKind::ok, label);
}

void draw_running_windows(StudioApp& app) {
  auto& state = app.inspector_state;
  if (ImGui::SmallButton("+ a running window")) {
    // Settles any pending typed text before the list is read and a pick can change the programs.
    commit_text_edit(app);
    // The windows are read once, when the menu opens, and the menu lists that snapshot until it is
    // opened again; without a reader it lists none.
    state.listed_programs = state.running_programs ? state.running_programs() : std::vector<ProgramWindow>{};
    ImGui::OpenPopup("running windows");
  }
  note_item("+ a running window");
  if (!ImGui::BeginPopup("running windows")) return;
  for (const auto& program : state.listed_programs) {
    const auto line = fmt::format("{}   \xe2\x80\x94   {}", program.process, program.title);
    if (ImGui::Selectable(line.c_str())) follow_program(app, program.process);
    note_item(fmt::format("window {}", program.process));
  }
  if (state.listed_programs.empty()) ImGui::TextDisabled("no windows found");
  ImGui::EndPopup();
}

// True when "browse..." was pressed.
bool draw_backdrop_image(const StudioApp& app, ScreenSpec& screen) {
  ImGui::TextUnformatted("Image");
  hover_text("PNG/JPG/GIF/BMP/ICO. Browse copies the file next to the profiles, so the folder stays self-contained - or "
             "drop one on the strip.");
  ImGui::TextDisabled("%s", screen.image.empty() ? "none" : screen.image.c_str());
  note_item("Backdrop image file");
  ImGui::SameLine();
  const bool browse = ImGui::SmallButton("browse...##Backdrop image");
  note_item("Backdrop image browse");
  // Clear and the not-found check exist only while an image is named; the check runs after a
  // possible clear.
  if (!screen.image.empty()) {
    ImGui::SameLine();
    if (ImGui::SmallButton("clear##Backdrop image")) screen.image.clear();
    note_item("Backdrop image clear");
    std::error_code error;
    if (!std::filesystem::exists(picture_path(app.profiles_folder, screen.image), error)) {
      warning_line("file not found");
      note_item("Backdrop image not found");
    }
  }
  return browse;
}

// The backdrop is edited on a copy; a frame that changed it is one undo step.
void draw_backdrop(StudioApp& app) {
  auto& profile = app.profiles[app.selection.profile];
  const auto stored = profile.screen;
  // A profile without a backdrop is edited as a default ScreenSpec.
  ScreenSpec screen = stored.value_or(ScreenSpec{});
  const bool browse = draw_backdrop_image(app, screen);
  ImGui::Spacing();
  ImGui::TextUnformatted("Colour");
  (void)colour_picker(app.inspector_state, "Backdrop colour", screen.color, backdrop_colour_presets, "#1c2030");
  if (screen.color.empty()) {
    quiet_line("nothing is set here, so the deck uses its own slate - drag the picker or pick a preset to declare one");
  }
  ImGui::Spacing();
  ImGui::TextUnformatted("Tint");
  hover_text("how strongly each region's own colour washes over the picture - turn it up until the strip's text reads. "
             "The preview shows the real 5x7, so this is judgeable here.");
  // The slider shows at most 100; the tint is written only when the slider moved, and 0 to 100
  // fits the uint8_t.
  int tint = std::min<int>(screen.tint, 100);
  ImGui::SetNextItemWidth(-1);
  if (ImGui::SliderInt("##Tint", &tint, 0, 100, "%d%%")) screen.tint = static_cast<std::uint8_t>(tint);
  note_item("Tint");
  // An absent backdrop stays absent while the copy equals the default, so viewing a profile
  // without one records no undo step; once stored, it stays stored even when set back to defaults.
  const std::optional<ScreenSpec> edited = stored || screen != ScreenSpec{} ? std::optional(screen) : std::nullopt;
  // A changed frame is one undo step, recorded before the write.
  if (edited != stored) {
    const auto label = fmt::format("edited profile {}", profile.name);
    record_undo(app, label);
    app.profiles[app.selection.profile].screen = edited;
    refresh_unsaved(app);
    set_status(app, StatusKind::ok, label);
  }
  // The file request runs after the write.
  if (browse) ask_for_file(app, FileRequest{FilePurpose::backdrop_picture});
}

void draw_profile_view(StudioApp& app) {
  const auto& profile = app.profiles[app.selection.profile];
  ImGui::TextDisabled("profile");
  ImGui::TextUnformatted(profile.name.c_str());
  ImGui::Separator();
  if (ImGui::CollapsingHeader("Identity", ImGuiTreeNodeFlags_DefaultOpen)) draw_text_field(app, TextField::name);
  if (ImGui::CollapsingHeader("Follows", ImGuiTreeNodeFlags_DefaultOpen)) {
    draw_text_field(app, TextField::programs);
    draw_running_windows(app);
    draw_text_field(app, TextField::title);
  }
  // The header's state is kept so its hover attaches to the header itself before the section is
  // drawn.
  const bool backdrop = ImGui::CollapsingHeader("Backdrop", ImGuiTreeNodeFlags_DefaultOpen);
  hover_text("behind every tile and the strip, on every page of this profile");
  if (backdrop) draw_backdrop(app);
}

}  // namespace

void draw_inspector(StudioApp& app, StudioView&) {
  // An out-of-range profile index draws no inspector at all.
  if (app.selection.profile >= app.profiles.size()) return;
  // The key below names view and selection, e.g. "false 0 1 4" for the tile view of profile 0,
  // page 1, tile 4; any change, switching views included, clears refusals and the recorder.
  const bool profile = app.inspector == InspectorView::profile;
  // Refused values and an armed recorder belong to what was shown when they began.
  forget_refused_unless(app.inspector_state, fmt::format("{} {} {} {}", profile, app.selection.profile,
                                                         app.selection.page, app.selection.tile));
  // Cleared before the views draw; per the field's rule, an armed recorder drawn this frame sets
  // it again.
  app.inspector_state.recorder_drawn = false;
  if (profile) {
    draw_profile_view(app);
  } else {
    draw_tile_inspector(app);
  }
  // A recorder whose field went away (another kind, a closed section) must not keep the keyboard.
  if (!app.inspector_state.recorder_drawn) app.inspector_state.recording.reset();
}

}  // namespace korrimand::studio
