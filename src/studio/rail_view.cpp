/*
 * Draws the left rail each frame: a resizable list of profiles above a scrolling tile library.
 * Rows, their buttons and their context menus call into rail_edits; the library list is rebuilt by
 * library_groups every frame, and dragging an entry starts a LibraryDrag in app.drag. Rendered
 * entry faces are kept as textures in view.library_faces, keyed by entry address. Every widget is
 * reported through note_item under a readable label.
 */
#include <fmt/format.h>

#include "profile/builtin_library.h"
#include "profile/grid.h"
#include "render/raw.h"
#include "studio/gui_probe.h"
#include "studio/rail_edits.h"
#include "studio/session.h"
#include "studio/studio_view.h"
#include "studio/text_fit.h"

namespace korrimand::studio {
namespace {

// Unscaled pixels; each goes through scaled() where it is used.
constexpr float rail_margin = 10;
// The lowest unscaled height the splitter lets the profile list reach.
constexpr float min_profiles_height = 200;
constexpr float entry_face_width = 40;
constexpr float entry_face_height = 32;

// Exact, case-sensitive comparison; the first match wins.
std::optional<std::size_t> profile_named(const StudioApp& app, const std::string& name) {
  for (std::size_t index = 0; index < app.profiles.size(); ++index) {
    if (app.profiles[index].name == name) return index;
  }
  return std::nullopt;
}

float drawn_width(std::string_view line) {
  return ImGui::CalcTextSize(line.data(), line.data() + line.size()).x;
}

constexpr const char* duplicate_hover = "same tiles, new name, follows nothing";

const char* delete_hover(bool can_delete) {
  return can_delete ? "Ctrl+Z takes it back" : "the deck needs at least one profile";
}

std::string profiles_full_hover() {
  return fmt::format("the deck holds {} profiles - delete one to add another", max_profiles);
}

void draw_profile_menu(StudioApp& app, std::size_t index) {
  // Attaches to the last item drawn, the row's Selectable, so it must come right after it.
  if (!ImGui::BeginPopupContextItem()) return;
  // A disabled MenuItem returns false, so these conditions match the refusals inside
  // duplicate_profile and delete_profile.
  if (ImGui::MenuItem("Duplicate", nullptr, false, app.profiles.size() < max_profiles)) duplicate_profile(app, index);
  note_item("Duplicate");
  hover_text(duplicate_hover);
  const bool can_delete = app.profiles.size() > 1;
  if (ImGui::MenuItem("Delete", nullptr, false, can_delete)) delete_profile(app, index);
  note_item("Delete");
  hover_text(delete_hover(can_delete));
  ImGui::EndPopup();
}

// The selected row carries its two actions in sight, besides the right-click menu.
void draw_profile_buttons(StudioApp& app, std::size_t index) {
  const bool can_duplicate = app.profiles.size() < max_profiles;
  ImGui::BeginDisabled(!can_duplicate);
  // Both clicks are read before either acts, so both buttons are drawn against the list as it
  // stood.
  const bool duplicate = ImGui::SmallButton("Duplicate");
  ImGui::EndDisabled();
  note_item("duplicate selected profile");
  hover_text(can_duplicate ? duplicate_hover : profiles_full_hover().c_str());
  ImGui::SameLine();
  const bool can_delete = app.profiles.size() > 1;
  ImGui::BeginDisabled(!can_delete);
  const bool remove = ImGui::SmallButton("Delete");
  ImGui::EndDisabled();
  note_item("delete selected profile");
  hover_text(delete_hover(can_delete));
  if (duplicate) duplicate_profile(app, index);
  if (remove) delete_profile(app, index);
}

// One line of a row, shortened with "..." when the rail is too narrow; the whole line is its hover.
void draw_row_line(const std::string& text, float width, bool quiet, const std::string& probe_label) {
  // fit_line shortens `text` to `width` as drawn_width measures it.
  const auto shown = fit_line(text, width, drawn_width);
  if (quiet) {
    ImGui::TextDisabled("%s", shown.c_str());
  } else {
    ImGui::TextUnformatted(shown.c_str());
  }
  note_item(probe_label);
  if (shown != text) hover_text(text.c_str());
}

void draw_profile_rows(StudioApp& app) {
  for (std::size_t index = 0; index < app.profiles.size(); ++index) {
    // The index as ID keeps every row's "##profile", button and menu IDs apart.
    ImGui::PushID(static_cast<int>(index));
    const auto note = profile_note(app, index);
    // A copy: a click, a button or the menu below can reorder the profiles under this row.
    const auto name = app.profiles[index].name;
    const bool selected = index == app.selection.profile;
    const auto cursor = ImGui::GetCursorPos();
    const float line_width = ImGui::GetContentRegionAvail().x - scaled(8);
    // Two text lines plus 6 unscaled pixels of padding.
    const float row_height = ImGui::GetTextLineHeight() * 2 + scaled(6);
    // The Selectable is drawn empty across the whole row; the two lines are then drawn over it by
    // moving the cursor back.
    if (ImGui::Selectable("##profile", selected, 0, ImVec2(0, row_height))) {
      // Committing a new name can move profiles; the click still means the profile it was on.
      commit_text_edit(app);
      // If the commit renamed this row's profile, no profile has the copied name and the selection
      // stays where the commit put it.
      select_profile(app, profile_named(app, name).value_or(app.selection.profile));
    }
    note_item(fmt::format("profile {}", name));
    draw_profile_menu(app, index);
    ImGui::SetCursorPos(ImVec2(cursor.x + scaled(4), cursor.y + scaled(2)));
    draw_row_line(name, line_width, false, fmt::format("profile {} name", name));
    ImGui::SetCursorPosX(cursor.x + scaled(4));
    draw_row_line(note, line_width, true, fmt::format("profile {} note", name));
    // The overlaid text left the cursor mid-row, so it moves below the row with a 2-pixel gap.
    ImGui::SetCursorPos(ImVec2(cursor.x, cursor.y + row_height + scaled(2)));
    if (selected) {
      ImGui::SetCursorPosX(cursor.x + scaled(4));
      draw_profile_buttons(app, index);
      ImGui::Spacing();
    }
    ImGui::PopID();
  }
}

void draw_profiles(StudioApp& app, StudioView& view) {
  ImGui::BeginChild("profiles", ImVec2(0, scaled(view.profiles_height)), false);
  ImGui::Dummy(ImVec2(0, scaled(rail_margin)));
  ImGui::Indent(scaled(rail_margin));
  ImGui::TextUnformatted("Profiles");
  ImGui::SameLine();
  // Shows the count against the cap.
  ImGui::TextDisabled("%zu/%zu", app.profiles.size(), max_profiles);
  ImGui::SameLine();
  const bool full = app.profiles.size() >= max_profiles;
  ImGui::BeginDisabled(full);
  if (ImGui::SmallButton("+ profile")) add_profile(app);
  ImGui::EndDisabled();
  note_item("+ profile");
  if (full) hover_text(profiles_full_hover().c_str());
  ImGui::Unindent(scaled(rail_margin));
  ImGui::Spacing();
  draw_profile_rows(app);
  ImGui::EndChild();

  // A 6-pixel invisible button under the child is the splitter; width -1 spans the rail.
  ImGui::InvisibleButton("profiles splitter", ImVec2(-1, scaled(6)));
  if (ImGui::IsItemActive()) {
    // Dividing by ui_scale keeps profiles_height unscaled: at scale 2 a 10-pixel drag adds 5.
    view.profiles_height =
        std::max(min_profiles_height, view.profiles_height + ImGui::GetIO().MouseDelta.y / ui_scale());
  }
  if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
}

// A library entry's face at a 4x3 tile's size, drawn once and kept.
const CachedFace& entry_face(StudioView& view, const StudioApp& app, const Entry& entry) {
  // The first lookup of an entry makes an empty face.
  auto& face = view.library_faces[&entry];
  // Keyed by address, which a grown user library reuses: the tile copy tells a stale face.
  if (face.drawn && face.tile == entry.tile) return face;
  // The old texture is freed before the face is reset.
  if (face.texture) view.faces.maker.destroy(face.texture);
  face = CachedFace{};
  face.tile = entry.tile;
  // Marked drawn before rendering, so a failed render is not retried each frame; the face stays
  // without texture until the entry's tile changes, and draw_entry shows a plain box.
  face.drawn = true;
  // The size of slot 0 in a 4 by 3 grid.
  const auto rect = tile_rect(4, 3, 0);
  auto raw = render_face(entry.tile, app.profiles_folder, std::nullopt, rect.width, rect.height, view.faces.options);
  if (!raw) return face;
  auto canvas = raw_to_canvas(*raw, rect.width, rect.height);
  if (!canvas) return face;
  face.width = canvas->width;
  face.height = canvas->height;
  face.texture = view.faces.maker.create(face.width, face.height, canvas_rgba(*canvas));
  return face;
}

void draw_entry(StudioApp& app, StudioView& view, const ShownEntry& shown) {
  const auto& entry = *shown.entry;
  // The entry's address as ID keeps each entry's button and menu apart.
  ImGui::PushID(shown.entry);
  const auto cursor = ImGui::GetCursorScreenPos();
  const float face_width = scaled(entry_face_width);
  const float face_height = scaled(entry_face_height);
  // The button spans the rail's width and the face's height plus 4 pixels; it carries the click,
  // the drag and the context menu.
  ImGui::InvisibleButton("##entry", ImVec2(ImGui::GetContentRegionAvail().x, face_height + scaled(4)));
  note_item(fmt::format("library {}", entry.name));
  // A drag starts only while no other drag is under way; the LibraryDrag holds the entry's name
  // and tile.
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left) &&
      std::holds_alternative<std::monostate>(app.drag)) {
    app.drag = LibraryDrag{entry.name, entry.tile};
  }
  // Only visible entries draw, so faces are rendered as they scroll into view.
  if (ImGui::IsItemVisible()) {
    auto* draw = ImGui::GetWindowDrawList();
    const ImVec2 face_min(cursor.x, cursor.y + scaled(2));
    const ImVec2 face_max(face_min.x + face_width, face_min.y + face_height);
    if (const auto& face = entry_face(view, app, entry); face.texture) {
      draw->AddImage(face.texture, face_min, face_max);
    } else {
      draw->AddRectFilled(face_min, face_max, IM_COL32(0x1c, 0x1f, 0x28, 0xff));
    }
    // Centres the text line in the row's height.
    const float text_y = cursor.y + (face_height + scaled(4) - ImGui::GetTextLineHeight()) / 2;
    // The name gets the room from 8 pixels past the face to the button's right edge.
    const float text_width = ImGui::GetItemRectMax().x - (face_max.x + scaled(8));
    const auto name_line = fit_line(entry.name, text_width, drawn_width);
    draw->AddText(ImVec2(face_max.x + scaled(8), text_y), ImGui::GetColorU32(ImGuiCol_Text), name_line.c_str());
  }
  // Only entries from library.json have an index, and so a removal menu.
  if (shown.user_index && ImGui::BeginPopupContextItem()) {
    if (ImGui::MenuItem("Remove from library")) remove_library_entry(app, *shown.user_index);
    note_item("Remove from library");
    ImGui::EndPopup();
  }
  ImGui::PopID();
}

void draw_library_filter(StudioApp& app) {
  ImGui::TextUnformatted("Library");
  std::array<char, 256> buffer{};
  // copy writes at most 255 bytes and no terminator; the zeroed array supplies it. An edit stores
  // the buffer up to its first zero byte.
  app.library_filter.copy(buffer.data(), buffer.size() - 1);
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - scaled(30));
  if (ImGui::InputTextWithHint("##filter", "filter", buffer.data(), buffer.size())) app.library_filter = buffer.data();
  note_item("filter");
  ImGui::SameLine();
  ImGui::BeginDisabled(app.library_filter.empty());
  if (ImGui::SmallButton("\xc3\x97")) app.library_filter.clear();
  ImGui::EndDisabled();
  note_item("clear filter");
  ImGui::TextDisabled("drag one onto a page");
}

void draw_library(StudioApp& app, StudioView& view) {
  // Size (0, 0) fills what is left of the rail under the splitter.
  ImGui::BeginChild("library", ImVec2(0, 0), false);
  ImGui::Indent(scaled(rail_margin));
  draw_library_filter(app);
  for (const auto& group : library_groups(app, builtin_library())) {
    // After "###" the ID is the title alone, so the header keeps its open state while its count
    // changes.
    const auto header = fmt::format("{}  ({})###{}", group.title, group.entries.size(), group.title);
    if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
    for (const auto& shown : group.entries) draw_entry(app, view, shown);
  }
  ImGui::Unindent(scaled(rail_margin));
  ImGui::EndChild();
}

}  // namespace

void draw_rail(StudioApp& app, StudioView& view) {
  // The profile child and its splitter must come first; the library takes the rest.
  draw_profiles(app, view);
  draw_library(app, view);
}

}  // namespace korrimand::studio
