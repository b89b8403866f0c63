// The tile view of the inspector. Every control edits a copy of the selected tile; when the copy
// differs from the stored tile after the sections are drawn, the frame's change becomes one undo step.

#include <array>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "base/utf8_path.h"
#include "platform/system.h"
#include "profile/profile_rules.h"
#include "render/font.h"
#include "studio/action_editor.h"
#include "studio/colour_picker.h"
#include "studio/condition_editor.h"
#include "studio/file_requests.h"
#include "studio/gui_probe.h"
#include "studio/inspector_fields.h"
#include "studio/inspector_parts.h"
#include "studio/make_icon.h"
#include "studio/session.h"
#include "studio/studio_view.h"
#include "studio/tile_problems.h"

namespace korrimand::studio {
namespace {

// Appears only in the Hold header's title, which reads "Hold  >550ms".
constexpr int hold_threshold_ms = 550;

// Shared by the Tap and Hold confirm boxes.
constexpr const char* confirm_hover =
    "The deck arms the tile on the first press and runs it on the second, with the status strip carrying the question "
    "in between. For the chords a brushed press should not send - a delete, or a ctrl+c into whichever window happens "
    "to have focus.";

// The Live combo's entries in order; each word after "static" is matched against live_kind_name,
// so it has to spell a kind's name exactly.
constexpr std::array<std::string_view, 7> live_words = {"static", "media", "timer", "disk", "meeting", "oracle", "widget"};

// "static" clears the live face. A word naming the current kind returns the current face
// unchanged, keeping e.g. a chosen widget key; another kind starts a fresh face with its second
// member empty; a word matching no kind leaves the face as it is.
std::optional<LiveFace> live_from_word(std::string_view word, const std::optional<LiveFace>& current) {
  if (word == "static") return std::nullopt;
  for (const auto kind : {LiveKind::media, LiveKind::timer, LiveKind::disk, LiveKind::meeting, LiveKind::oracle,
                          LiveKind::widget}) {
    if (live_kind_name(kind) != word) continue;
    if (current && current->kind == kind) return current;
    return LiveFace{kind, {}};
  }
  return current;
}

bool header(const char* title, const char* hover = "") {
  // Sections start open; the probe notes each header as "section " plus its title, e.g. "section
  // Face".
  const bool open = ImGui::CollapsingHeader(title, ImGuiTreeNodeFlags_DefaultOpen);
  note_item(fmt::format("section {}", title));
  if (*hover != '\0') hover_text(hover);
  return open;
}

bool picture_missing(const StudioApp& app, const std::string& picture) {
  if (picture.empty()) return false;
  std::error_code error;
  // The error_code overload keeps a filesystem failure from throwing; exists then returns false,
  // so an unreadable path also reads as missing.
  return !std::filesystem::exists(picture_path(app.profiles_folder, picture), error);
}

// What the face's buttons ask for once the frame's edit of the tile is stored.
enum class FaceRequest { none, make_icon, browse };

// What the tile's face shows: label, picture, colour, live face and widget.
FaceRequest face_section(StudioApp& app, TileSpec& tile) {
  auto& state = app.inspector_state;
  auto request = FaceRequest::none;
  // Chosen by whether the tile is live; it is only the field's hover, and the label itself goes
  // through unchecked.
  const char* label_hover = tile.live ? "a live tile has to be named in ASCII: the daemon repaints the whole face every "
                                        "second, so this tile's picture is never drawn and the label is the only thing "
                                        "naming it."
                                      : "baked into the icon on this PC - the device links no font engine";
  (void)text_field(state, FieldLook{"Label", "Label", "", label_hover}, tile.label);
  // A label with characters the panel font lacks gets a warning; the make-icon way out is offered
  // only on a tile that is not live.
  if (!font_has_every_character(tile.label)) {
    warning_line("the panel's font is ASCII - this bakes as one ? per character");
    note_item("Label ascii warning");
    if (!tile.live) {
      // The button only records the request; draw_tile_inspector acts on it after the copy is
      // written back, so it starts from the tile as this frame left it.
      if (ImGui::Button("make icon")) request = FaceRequest::make_icon;
      note_item("make icon");
      hover_text("draws it here with a system font and points the tile at the PNG. The label is consumed - the picture "
                 "gets the whole face, and the picture's colour is fixed at the moment it is made, so changing this "
                 "tile's colour or the backdrop afterwards won't update the picture. Ctrl+Z right after baking it "
                 "brings the label back; typing it in again is only needed once that undo step is gone or Studio has "
                 "restarted.");
    }
  }
  ImGui::Spacing();
  ImGui::TextUnformatted("Image");
  hover_text("PNG/JPG/GIF/BMP/ICO. Browse copies the file next to the profiles, so the folder stays self-contained - or "
             "drop one on the tile.");
  ImGui::TextDisabled("%s", tile.icon.empty() ? "none" : tile.icon.c_str());
  note_item("Image file");
  ImGui::SameLine();
  // The "##Image" suffix gives these small buttons ids of their own while they show only
  // "browse..." and "clear".
  if (ImGui::SmallButton("browse...##Image")) request = FaceRequest::browse;
  note_item("Image browse");
  if (!tile.icon.empty()) {
    ImGui::SameLine();
    // Clearing edits the copy; it is stored with the frame's other changes as one undo step.
    if (ImGui::SmallButton("clear##Image")) tile.icon.clear();
    note_item("Image clear");
  }
  // Checked after a possible clear, so a name cleared this frame raises no warning.
  if (picture_missing(app, tile.icon)) {
    warning_line("file not found");
    note_item("Image not found");
  }
  ImGui::Spacing();
  ImGui::TextUnformatted("Colour");
  (void)colour_picker(state, "Colour", tile.bg, tile_colour_presets, default_tile_bg);
  ImGui::Spacing();
  ImGui::TextUnformatted("Live");
  hover_text("the daemon repaints this tile once a second while it is on screen. The label still names it; everything "
             "under the label is redrawn. The card keeps a baked copy, so an unplugged deck shows a labelled button "
             "rather than a hole.");
  ImGui::SetNextItemWidth(-1);
  // The combo's current word: the live kind's name or "static", also used to highlight the
  // matching entry.
  const std::string shown = tile.live ? std::string(live_kind_name(tile.live->kind)) : "static";
  if (ImGui::BeginCombo("##Live", shown.c_str())) {
    for (const auto word : live_words) {
      if (ImGui::Selectable(std::string(word).c_str(), word == shown)) tile.live = live_from_word(word, tile.live);
      note_item(fmt::format("Live: {}", word));
      if (word == "oracle") hover_text("shows what the usage log predicts you will press next; an oracle tap runs it");
    }
    ImGui::EndCombo();
  }
  // Noted after EndCombo, this is the closed combo; the entries above are noted only while it is
  // open.
  note_item("Live");
  // The chooser shows only while the live face is a widget; a freshly picked widget kind starts
  // with an empty key.
  if (tile.live && tile.live->kind == LiveKind::widget) {
    const auto& registry = app.registry;
    ImGui::TextUnformatted("Widget");
    ImGui::TextDisabled("%s", tile.live->widget.empty() ? "(none chosen)" : tile.live->widget.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton("choose...##Widget")) ImGui::OpenPopup("widgets");
    note_item("Widget choose");
    if (ImGui::BeginPopup("widgets")) {
      for (const auto& widget : registry.widgets) {
        const auto line = fmt::format("{} - {}", widget.key, display_title(widget.widget));
        // Picking writes the registry key into the copy; the entry matching the current key is
        // highlighted.
        if (ImGui::Selectable(line.c_str(), widget.key == tile.live->widget)) tile.live->widget = widget.key;
        note_item(fmt::format("Widget: {}", widget.key));
      }
      if (registry.widgets.empty()) ImGui::TextDisabled("no widgets");
      ImGui::EndPopup();
    }
    if (registry.widgets.empty()) {
      quiet_line(fmt::format("no installed package provides a widget. device \xe2\x96\xb8 Install a package... adds "
                             "one - {} is the system monitor - and the list updates at once. (`{} package install "
                             "<file>` is the same door from a shell.)",
                             utf8_of(std::filesystem::path("packages") / "system.korrimand"), platform::command_name()));
    }
    // A chosen key is looked up again every frame: found shows the widget's source, not found
    // warns, so a key no package provides is flagged.
    if (!tile.live->widget.empty()) {
      if (const auto* widget = find_widget(registry, tile.live->widget)) {
        quiet_line(fmt::format("draws {}", widget->widget.source));
      } else {
        warning_line("no package provides this - may have been uninstalled");
        note_item("Widget unknown");
      }
    }
  }
  return request;
}

void confirm_box(const char* label, bool& confirm) {
  // "##" plus the section label keeps the two boxes, which show the same text, apart for ImGui;
  // the probe sees "Tap confirm" and "Hold confirm".
  ImGui::Checkbox(fmt::format("confirm before firing##{}", label).c_str(), &confirm);
  note_item(fmt::format("{} confirm", label));
  hover_text(confirm_hover);
}

void alternate_block(ActionEditing& editing, TileSpec& tile, std::size_t index, bool& remove) {
  auto& state = editing.app.inspector_state;
  auto& alternate = tile.when[index];
  // Labels are one-based: index 0 is "alt 1", which prefixes every probe label in the block.
  const auto label = fmt::format("alt {}", index + 1);
  // PushID scopes the block's repeated widget names (remove, label, colour, alt-tap) to this
  // alternate.
  ImGui::PushID(label.c_str());
  ImGui::Separator();
  ImGui::Text("alternate %zu", index + 1);
  ImGui::SameLine();
  // Only flags the removal; alternates_section erases after its loop, so `alternate` and the
  // indices stay valid while drawing.
  if (ImGui::SmallButton("remove")) remove = true;
  note_item(label + " remove");
  (void)condition_editor(state, label, alternate.cond);

  bool own_label = alternate.label.has_value();
  // Turning the override on seeds it from the tile's own label; turning it off drops it.
  if (ImGui::Checkbox("label", &own_label)) alternate.label = own_label ? std::optional(tile.label) : std::nullopt;
  note_item(label + " has label");
  if (alternate.label) (void)text_field(state, FieldLook{"", label + " label"}, *alternate.label);

  bool own_colour = alternate.bg.has_value();
  // Colour and tap follow the same pattern: each override starts as a copy of the tile's value.
  if (ImGui::Checkbox("colour", &own_colour)) alternate.bg = own_colour ? std::optional(tile.bg) : std::nullopt;
  note_item(label + " has colour");
  if (alternate.bg) (void)colour_picker(state, label + " colour", *alternate.bg, tile_colour_presets, default_tile_bg);

  bool own_tap = alternate.tap.has_value();
  if (ImGui::Checkbox("alt-tap", &own_tap)) alternate.tap = own_tap ? std::optional(tile.tap) : std::nullopt;
  note_item(label + " has tap");
  if (alternate.tap) {
    ImGui::Indent();
    (void)action_editor(editing, label + " tap", *alternate.tap, ActionPlace::alternate_tap);
    ImGui::Unindent();
    // The note stands under the alternate tap whenever that override is on.
    note_box("must be an action the daemon runs - a key chord fires off the card without asking, so it could never be "
             "swapped.",
             label + " tap note");
  }
  ImGui::PopID();
}

void alternates_section(ActionEditing& editing, TileSpec& tile) {
  std::optional<std::size_t> removed;
  for (std::size_t index = 0; index < tile.when.size(); ++index) {
    bool remove = false;
    alternate_block(editing, tile, index, remove);
    // One removal per frame; if several blocks flagged, the last index flagged wins.
    if (remove) removed = index;
  }
  if (removed) tile.when.erase(tile.when.begin() + static_cast<std::ptrdiff_t>(*removed));
  ImGui::Separator();
  // A new alternate gets a title_contains condition and no overrides of its own.
  if (ImGui::Button("+ alternate")) tile.when.push_back(Variant{default_condition(CondType::title_contains), {}, {}, {}});
  note_item("+ alternate");
}

}  // namespace

void draw_tile_inspector(StudioApp& app) {
  // The selection is copied; an out-of-range page or tile draws nothing, and the profile index is
  // checked by draw_inspector.
  const auto selection = app.selection;
  auto& pages = app.profiles[selection.profile].pages;
  if (selection.page >= pages.size() || selection.tile >= pages[selection.page].size()) return;
  // `stored` is the comparison base; every section edits `tile`, and `editing` is built over it.
  const TileSpec stored = pages[selection.page][selection.tile];
  TileSpec tile = stored;
  ActionEditing editing{app, tile, app.profiles[selection.profile].name};

  ImGui::TextDisabled("page %zu", selection.page + 1);
  ImGui::Text("tile %zu", selection.tile + 1);
  // tile_problem is given the app, not the copy being edited in this frame.
  if (const auto& problem = tile_problem(app, selection.profile, selection.page, selection.tile); !problem.empty()) {
    error_line(fmt::format("sync refuses this tile: {}", problem));
    note_item(fmt::format("tile problem: {}", problem));
  }
  ImGui::Separator();
  auto face_request = FaceRequest::none;
  if (header("Face")) face_request = face_section(app, tile);
  if (header("Tap")) {
    (void)action_editor(editing, "Tap", tile.tap, ActionPlace::tap);
    confirm_box("Tap", tile.tap_confirm);
  }
  const auto hold_title = fmt::format("Hold  >{}ms", hold_threshold_ms);
  if (header(hold_title.c_str())) {
    (void)action_editor(editing, "Hold", tile.hold, ActionPlace::hold);
    confirm_box("Hold", tile.hold_confirm);
  }
  if (header("Alternates", "what this tile becomes while something is true. First match wins, and the tile itself is "
                           "the fallback. Resolved when the window, the meeting or the page changes - never under your "
                           "finger - and the face and the action always move together.")) {
    alternates_section(editing, tile);
  }

  // One comparison after all sections turns any number of this frame's edits into one undo step,
  // e.g. "edited tile 3" for tile index 2; record_undo is called while the profile still holds the
  // stored tile.
  if (tile != stored) {
    const auto label = fmt::format("edited tile {}", selection.tile + 1);
    record_undo(app, label);
    app.profiles[selection.profile].pages[selection.page][selection.tile] = std::move(tile);
    refresh_unsaved(app);
    set_status(app, StatusKind::ok, label);
  }
  // The requests run only after the write, so they start from the stored edit.
  if (face_request == FaceRequest::make_icon) make_icon_from_label(app, TileSlot{selection.page, selection.tile});
  if (face_request == FaceRequest::browse) {
    ask_for_file(app, FileRequest{FilePurpose::tile_picture, selection.page, selection.tile});
  }
}

}  // namespace korrimand::studio
