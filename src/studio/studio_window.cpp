#include "studio/studio_window.h"

#include <fmt/format.h>

#include "base/utf8_path.h"
#include "home/daemon_requests.h"
#include "home/data_dir.h"
#include "platform/process.h"
#include "platform/system.h"
#include "snapshot/compile_options.h"
#include "studio/deck_jobs.h"
#include "studio/device_menu.h"
#include "studio/gui_probe.h"
#include "studio/session.h"
#include "studio/studio_start.h"

namespace korrimand::studio {
namespace {

constexpr float rail_width = 240;
constexpr float splitter_width = 6;
constexpr float min_inspector = 310;
constexpr float max_inspector = 520;
constexpr auto busy_redraw = std::chrono::milliseconds(200);
constexpr auto idle_redraw = std::chrono::milliseconds(1000);

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

void handle_shortcuts(StudioApp& app) {
  const auto& io = ImGui::GetIO();
  // An armed chord recorder takes the next key press, Ctrl+S and Ctrl+Z included.
  if (!io.KeyCtrl || app.inspector_state.recording) return;
  // This ImGui names only the clipboard and undo letters; both backends index every other letter
  // key by its upper-case character.
  if (ImGui::IsKeyPressed('S', false)) save(app);
  // A text field that has the keyboard keeps Ctrl+Z and Ctrl+Y for its own text.
  if (io.WantTextInput) return;
  if ((io.KeyShift && key_pressed(ImGuiKey_Z)) || key_pressed(ImGuiKey_Y)) {
    redo(app);
  } else if (key_pressed(ImGuiKey_Z)) {
    undo(app);
  }
}

void draw_inspector_splitter(StudioView& view) {
  ImGui::InvisibleButton("inspector splitter", ImVec2(scaled(splitter_width), -1));
  if (ImGui::IsItemActive()) {
    view.inspector_width =
        std::clamp(view.inspector_width - ImGui::GetIO().MouseDelta.x / ui_scale(), min_inspector, max_inspector);
  }
  if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
}

void draw_middle(StudioApp& app, StudioView& view) {
  const float height = ImGui::GetContentRegionAvail().y - scaled(bottom_bar_height);
  ImGui::BeginChild("middle", ImVec2(0, height), false, ImGuiWindowFlags_NoScrollbar);
  ImGui::BeginChild("rail", ImVec2(scaled(rail_width), 0), false);
  draw_rail(app, view);
  ImGui::EndChild();
  ImGui::SameLine(0, 0);
  const float stage_width =
      ImGui::GetContentRegionAvail().x - scaled(view.inspector_width) - scaled(splitter_width);
  // The scrollbar always takes its room: the faces' size follows the width, and a scrollbar that
  // came and went with it would make the pages jump between two sizes.
  ImGui::BeginChild("stage", ImVec2(std::max(stage_width, scaled(100)), 0), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
  draw_stage(app, view);
  ImGui::EndChild();
  ImGui::SameLine(0, 0);
  draw_inspector_splitter(view);
  ImGui::SameLine(0, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(scaled(16), scaled(16)));
  ImGui::BeginChild("inspector", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
  draw_inspector(app, view);
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

void draw_window(StudioApp& app, StudioView& view) {
  const auto* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  constexpr auto flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("Korrimand Studio", nullptr, flags);
  ImGui::PopStyleVar(2);
  draw_top_bar(app);
  draw_middle(app, view);
  draw_bottom_bar(app, view);
  ImGui::End();
}

std::optional<TileSlot> cell_under(const StudioView& view, ImVec2 point) {
  for (const auto& cell : view.cells) {
    if (point.x >= cell.min.x && point.x < cell.max.x && point.y >= cell.min.y && point.y < cell.max.y) return cell.slot;
  }
  return std::nullopt;
}

bool over_strip(const StudioView& view, ImVec2 point) {
  if (!view.strip_rect) return false;
  const auto& [min, max] = *view.strip_rect;
  return point.x >= min.x && point.x < max.x && point.y >= min.y && point.y < max.y;
}

// The drag's label follows the pointer; releasing the button ends it over whatever cell is there.
void follow_drag(StudioApp& app, const StudioView& view) {
  if (std::holds_alternative<std::monostate>(app.drag)) return;
  const auto& io = ImGui::GetIO();
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    end_drag(app, cell_under(view, io.MousePos), io.KeyCtrl);
    return;
  }
  const bool library = std::holds_alternative<LibraryDrag>(app.drag);
  const char* word = library ? "place" : io.KeyCtrl ? "copy" : "move";
  const auto tint = library ? colour::place : io.KeyCtrl ? colour::warning : colour::accent;
  // Above the pointer, where the hover text that opens below it leaves it readable, on a plate of
  // its own over the faces.
  const ImVec2 at(io.MousePos.x + scaled(14), io.MousePos.y - scaled(22));
  const ImVec2 size = ImGui::CalcTextSize(word);
  auto* layer = ImGui::GetForegroundDrawList();
  const float pad = scaled(4);
  layer->AddRectFilled(ImVec2(at.x - pad, at.y - pad / 2), ImVec2(at.x + size.x + pad, at.y + size.y + pad / 2),
                       colour::panel, scaled(3));
  layer->AddText(at, tint, word);
  ImGui::SetTooltip("%s", library ? "drop on a tile to put this there - it replaces what is on it, and Ctrl+Z puts it back"
                                  : "drop on a tile to swap the two, on any page, Ctrl to copy instead");
}

void take_dropped_files(StudioApp& app, const StudioView& view, const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  const auto point = ImGui::GetIO().MousePos;
  if (const auto slot = cell_under(view, point)) {
    drop_picture_on_tile(app, *slot, files);
  } else if (over_strip(view, point)) {
    drop_picture_on_strip(app, files);
  }
}

void draw_unsaved_dialog(StudioApp& app) {
  constexpr const char* title = "Unsaved changes";
  if (app.unsaved_dialog && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    return;
  }
  const auto text = fmt::format("{} profile(s) have changes that are not on disk.", app.unsaved_profiles);
  ImGui::TextUnformatted(text.c_str());
  note_item(text);
  ImGui::Spacing();
  const auto key = dialog_key();
  bool close_dialog = false;
  if (ImGui::Button("Save and close") || key == DialogKey::confirm) {
    save(app);
    app.close_now = !app.unsaved;
    close_dialog = true;
  }
  note_item("Save and close");
  ImGui::SameLine();
  if (ImGui::Button("Discard")) {
    app.unsaved = false;
    app.close_now = true;
    close_dialog = true;
  }
  note_item("Discard");
  ImGui::SameLine();
  if (ImGui::Button("Keep editing") || key == DialogKey::cancel) close_dialog = true;
  note_item("Keep editing");
  if (close_dialog) {
    app.unsaved_dialog = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void handle_close(StudioApp& app, bool requested) {
  if (!requested) return;
  if (!app.unsaved) {
    app.close_now = true;
  } else {
    app.unsaved_dialog = true;
  }
}

std::chrono::milliseconds next_redraw(const StudioApp& app) {
  const bool fresh_ok = app.status.kind == StatusKind::ok && Clock::now() - app.status.at < ok_message_life;
  auto after = app.job || fresh_ok ? busy_redraw : idle_redraw;
  // A hover text that waits opens when its time comes, also while the pointer stays still.
  if (const auto wait = hover_wait()) {
    after = std::min(after, std::chrono::milliseconds(static_cast<long long>(*wait * 1000) + 1));
  }
  return after;
}

void start_daemon_unless_running() {
  if (daemon_running()) return;
  const auto program = platform::executable_path();
  if (!program) return;
  const std::vector<std::string> argv{utf8_of(*program), "run"};
  // Studio neither waits for the daemon nor watches it: the deck status says whether one came up.
  (void)platform::start_detached(argv);
}

}  // namespace

platform::GuiFrameAnswer studio_frame(StudioApp& app, StudioView& view, const platform::GuiEvents& events) {
  handle_shortcuts(app);
  handle_tile_keys(app, view);
  view.cells.clear();
  view.strip_rect.reset();
  refresh_deck_status(app, Clock::now());
  drain_job(app);
  draw_window(app, view);
  // A typed field that lost the keyboard commits, also when what took it hid the field.
  if (app.pending_edit && !ImGui::IsAnyItemActive()) commit_text_edit(app);
  follow_drag(app, view);
  take_dropped_files(app, view, events.dropped_files);
  draw_device_dialogs(app);
  draw_page_deletion_dialog(app);
  draw_unsaved_dialog(app);
  handle_close(app, events.close_requested);
  platform::GuiFrameAnswer answer;
  answer.redraw_after = next_redraw(app);
  answer.close = app.close_now;
  return answer;
}

StudioView make_studio_view(TextureMaker textures) {
  StudioView view;
  view.faces.maker = std::move(textures);
  view.faces.options = current_compile_options().render;
  return view;
}

TextureMaker window_textures() {
  return TextureMaker{platform::create_gui_texture, platform::destroy_gui_texture, platform::create_gui_pixel_texture};
}

Status run_studio() {
  start_daemon_unless_running();
  auto app = open_studio(data_dir(), profiles_dir());
  auto view = make_studio_view(window_textures());
  platform::GuiWindowSpec spec;
  spec.title = "Korrimand Studio";
  spec.width = 1340;
  spec.height = 820;
  spec.min_width = 940;
  spec.min_height = 640;
  auto ran = platform::run_gui_window(spec, setup_studio_style,
                                      [&](const platform::GuiEvents& events) { return studio_frame(app, view, events); });
  // The window and its textures are gone; the cache forgets them without releasing them again.
  view.faces.faces.clear();
  view.library_faces.clear();
  return context(std::move(ran), "opening the Studio window");
}

}  // namespace korrimand::studio
