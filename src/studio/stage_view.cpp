/*
 * Draws the stage each frame with ImGui: the strip preview, then every page of the selected
 * profile as a grid of cells, then the "+ page" button, plus the modal that asks before deleting a
 * page with tiles. Positions come from the panel's own pixel layout times one magnification,
 * floored to whole pixels. Each cell is an invisible button over its face texture. Clicks, drags
 * and the context menu on a cell call the stage edits, and each cell's rectangle and ID are
 * appended to view.cells. StudioView also caches the strip texture and holds the one-time request
 * to focus the selected cell.
 */
#include <fmt/format.h>
#include <imgui_internal.h>

#include <cmath>

#include "profile/grid.h"
#include "profile/reflow.h"
#include "studio/display_scale.h"
#include "studio/gui_probe.h"
#include "studio/strip_preview.h"
#include "studio/studio_view.h"
#include "studio/tile_problems.h"

namespace korrimand::studio {
namespace {

// The unscaled gap around the stage content; it goes through scaled() wherever it is used.
constexpr float stage_margin = 16;

float magnification() {
  // The magnification comes from the width left after a margin on each side, together with the
  // interface scale.
  const float room = ImGui::GetContentRegionAvail().x - 2 * scaled(stage_margin);
  return static_cast<float>(stage_magnification(room, ui_scale()));
}

// Whole pixels, so that each of the panel's pixels covers the same whole block of the screen's.
ImVec2 on_whole_pixels(ImVec2 point) { return ImVec2(std::floor(point.x), std::floor(point.y)); }

void refresh_strip_texture(const StudioApp& app, StudioView& view) {
  const auto& screen = app.profiles[app.selection.profile].screen;
  // The texture is rebuilt only when none has been drawn yet or when the selected profile's screen
  // differs from the one last drawn. The old texture is destroyed before the new one replaces it.
  if (view.strip_drawn && view.strip_screen == screen) return;
  if (view.strip_texture) view.faces.maker.destroy(view.strip_texture);
  const auto backdrop = build_backdrop(screen, app.profiles_folder, app.grid.cols, app.grid.rows);
  // When the backdrop cannot be built or there is none, the strip is previewed without one.
  const Backdrop* drawn_over = backdrop && *backdrop ? &**backdrop : nullptr;
  const auto pixels = strip_preview_rgba(app.settings, drawn_over);
  view.strip_texture = make_pixel_texture(view.faces.maker, strip_width, strip_height, pixels);
  view.strip_screen = screen;
  view.strip_drawn = true;
}

void draw_page_dots(const StudioApp& app, ImVec2 strip_max, float scale) {
  const auto pages = app.profiles[app.selection.profile].pages.size();
  auto* draw = ImGui::GetWindowDrawList();
  // Dots sit 4 * scale apart, right-aligned near the strip's bottom edge. At scale 2 with three
  // pages, the first dot is 32 pixels in from the right edge and the others follow at 24 and 16.
  const float step = 8 * scale / 2;
  float x = strip_max.x - step * static_cast<float>(pages) - 4 * scale;
  for (std::size_t page = 0; page < pages; ++page, x += step) {
    const bool selected = page == app.selection.page;
    // The selected page's dot is half again as large and drawn in the accent colour.
    draw->AddCircleFilled(ImVec2(x, strip_max.y - 4 * scale), scale * (selected ? 1.5F : 1.0F),
                          selected ? colour::accent : colour::quiet);
  }
}

void draw_strip_preview(const StudioApp& app, StudioView& view, float scale) {
  refresh_strip_texture(app, view);
  ImGui::SetCursorPosX(scaled(stage_margin));
  // The start is floored to a whole pixel, so each panel pixel covers the same block of screen
  // pixels.
  ImGui::SetCursorScreenPos(on_whole_pixels(ImGui::GetCursorScreenPos()));
  const ImVec2 size(strip_width * scale, strip_height * scale);
  ImGui::Image(view.strip_texture, size);
  note_item("strip preview");
  // The strip's rectangle on screen is kept in the view for use after drawing.
  view.strip_rect = std::pair(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const auto hover = fmt::format("the strip the device draws under every page, in its own 5x7 - the readings are a "
                                 "sample, the pixels are not. Drop an image here to set this profile's backdrop.\n{}x{} "
                                 "at {:.1f}x - the panel's own pixels",
                                 strip_width, strip_height, scale);
  hover_text(hover.c_str());
  // The dots are placed from the image's bottom-right corner, so they lie over the strip itself.
  draw_page_dots(app, ImGui::GetItemRectMax(), scale);
}

ImU32 drag_tint(const StudioApp& app) {
  // A library drag has its own colour. A tile drag turns to the warning colour while Ctrl is held,
  // since the drop then copies instead of moving.
  if (std::holds_alternative<LibraryDrag>(app.drag)) return colour::place;
  return ImGui::GetIO().KeyCtrl ? colour::warning : colour::accent;
}

void draw_cell_menu(StudioApp& app, TileSlot slot) {
  // The menu belongs to the item submitted last. draw_cell calls this before the badge's dummy is
  // submitted, so the menu stays on the cell's button.
  if (!ImGui::BeginPopupContextItem()) return;
  ImGui::TextDisabled("page %zu tile %zu", slot.page + 1, slot.tile + 1);
  ImGui::Separator();
  const auto* tile = tile_at(app, slot);
  // Cut, copy, save and clear are offered only for a filled cell; paste only needs something on
  // the clipboard.
  const bool filled = tile && !is_empty_tile(*tile);
  if (ImGui::MenuItem("Cut", "Ctrl+X", false, filled)) cut_tile(app, slot);
  note_item("Cut");
  if (ImGui::MenuItem("Copy", "Ctrl+C", false, filled)) copy_tile(app, slot);
  note_item("Copy");
  if (ImGui::MenuItem("Paste", "Ctrl+V", false, app.clipboard.has_value())) paste_tile(app, slot);
  note_item("Paste");
  if (ImGui::MenuItem("Save to library", nullptr, false, filled)) save_tile_to_library(app, slot);
  note_item("Save to library");
  hover_text("keep a copy under Other, to drag onto any page later");
  if (ImGui::MenuItem("Clear", "Delete", false, filled)) clear_tile(app, slot);
  note_item("Clear");
  ImGui::EndPopup();
}

constexpr float problem_badge_radius = 9;
constexpr float problem_inset = 4;  // inside the selection's frame, so both show

// Drawn over the face on the stage only: the deck shows the tile as the compiler would make it.
void draw_problem_mark(ImVec2 min, ImVec2 max) {
  auto* draw = ImGui::GetWindowDrawList();
  const float inset = scaled(problem_inset);
  draw->AddRect(ImVec2(min.x + inset, min.y + inset), ImVec2(max.x - inset, max.y - inset), colour::error, 0, 0, scaled(2));
  const float radius = scaled(problem_badge_radius);
  // The badge is centred its radius plus 2 past the frame's inset. With unscaled values its centre
  // is 15 pixels in from the cell's top-left corner, inside the red frame.
  const float offset = inset + radius + scaled(2);
  const ImVec2 centre(min.x + offset, min.y + offset);
  draw->AddCircleFilled(centre, radius, colour::error);
  const auto size = ImGui::CalcTextSize("!");
  draw->AddText(ImVec2(centre.x - size.x / 2, centre.y - size.y / 2), IM_COL32(0xff, 0xff, 0xff, 0xff), "!");
}

// An item where the badge is, for tests that look for the mark; it takes no clicks from the cell.
void note_problem_mark(TileSlot slot, ImVec2 min) {
  // The dummy starts at the inset plus 2 and spans two radii, the same square the badge's circle
  // fills.
  const float at = scaled(problem_inset + 2);
  ImGui::SetCursorScreenPos(ImVec2(min.x + at, min.y + at));
  ImGui::Dummy(ImVec2(scaled(2 * problem_badge_radius), scaled(2 * problem_badge_radius)));
  note_item(fmt::format("problem on page {} tile {}", slot.page + 1, slot.tile + 1));
}

// The keyboard moved the selection here: the cell takes the focus, shows it and scrolls into view.
void take_keyboard_focus() {
  auto& context = *ImGui::GetCurrentContext();
  // The focus goes to the cell's button just submitted. Clearing NavDisableHighlight makes ImGui
  // show its keyboard highlight even when the mouse was used last.
  ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
  context.NavDisableHighlight = false;
  ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
}

// Focus alone is not enough: the ring shows only while ImGui would show its navigation highlight.
bool keyboard_focus_shown() { return ImGui::IsItemFocused() && !ImGui::GetCurrentContext()->NavDisableHighlight; }

// Outside the cell, as ImGui rings a focused control, drawn once every cell of the page is down.
void draw_focus_ring(ImVec2 min, ImVec2 max) {
  constexpr float distance = 3;
  constexpr float thickness = 2;
  ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - distance, min.y - distance), ImVec2(max.x + distance, max.y + distance),
                                      ImGui::GetColorU32(ImGuiCol_NavHighlight), ImGui::GetStyle().FrameRounding, 0,
                                      thickness);
}

// Draws one cell; says whether it holds the keyboard's visible focus.
bool draw_cell(StudioApp& app, StudioView& view, TileSlot slot, ImVec2 origin, float scale) {
  // tile_rect gives the cell in panel pixels. Multiplying by the magnification and adding the page
  // origin gives screen coordinates.
  const auto rect = tile_rect(app.grid.cols, app.grid.rows, static_cast<int>(slot.tile));
  const ImVec2 min(origin.x + static_cast<float>(rect.x) * scale, origin.y + static_cast<float>(rect.y) * scale);
  const ImVec2 max(min.x + static_cast<float>(rect.width) * scale, min.y + static_cast<float>(rect.height) * scale);
  ImGui::SetCursorScreenPos(min);
  const auto label = fmt::format("page {} tile {}", slot.page + 1, slot.tile + 1);
  // The page and tile numbers in the label keep the button ID unique across every page of the
  // stage.
  ImGui::InvisibleButton(label.c_str(), ImVec2(max.x - min.x, max.y - min.y));
  note_item(label);
  view.cells.push_back(CellOnScreen{slot, ImGui::GetItemID(), min, max});
  const bool selected = slot.page == app.selection.page && slot.tile == app.selection.tile;
  // Only the selected cell consumes the focus request, and only once.
  if (selected && view.focus_selected_cell) {
    take_keyboard_focus();
    view.focus_selected_cell = false;
  }
  const bool focused = keyboard_focus_shown();

  auto* draw = ImGui::GetWindowDrawList();
  const auto& face = face_for(view.faces, app, app.selection.profile, slot.page, slot.tile);
  if (face.texture) {
    draw->AddImage(face.texture, min, max);
  } else {
    // Without a face texture, a dark filled rectangle with an outline stands in for the cell.
    draw->AddRectFilled(min, max, IM_COL32(0x1c, 0x1f, 0x28, 0xff));
    draw->AddRect(min, max, IM_COL32(0x30, 0x34, 0x40, 0xff));
  }
  const auto& rule_problem = tile_problem(app, app.selection.profile, slot.page, slot.tile);
  // A problem found by the tile rules takes precedence over the face's own error. Either one draws
  // the mark and replaces the hover text.
  const auto& problem = rule_problem.empty() ? face.error : rule_problem;
  if (!problem.empty()) draw_problem_mark(min, max);
  if (selected) draw->AddRect(min, max, colour::accent, 0, 0, scaled(2));
  const bool dragging = !std::holds_alternative<std::monostate>(app.drag);
  // While a drag runs, the cell under the mouse gets a thicker outline in the drag's colour.
  if (dragging && ImGui::IsMouseHoveringRect(min, max)) draw->AddRect(min, max, drag_tint(app), 0, 0, scaled(3));

  // A right-click also selects, so the tile the menu acts on is the selected one.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left) || ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
    select_tile(app, slot);
  }
  // A drag starts only when none is running and the cell's button is held while the left button
  // moves.
  if (!dragging && ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) start_tile_drag(app, slot);
  if (!dragging) {
    // Below the tile, inside the stage: never over the inspector that edits it.
    const auto& hover = !problem.empty() ? problem
                                         : std::string("drag a tile to move it, Ctrl-drag to copy; right-click for "
                                                          "cut, copy, paste, save to library and clear");
    hover_text(hover.c_str(), HoverSide::below);
  }
  draw_cell_menu(app, slot);
  // The badge's dummy is submitted after the menu, so the menu still belongs to the cell's button.
  if (!problem.empty()) note_problem_mark(slot, min);
  return focused;
}

void draw_page_header(StudioApp& app, std::size_t page, std::size_t pages) {
  ImGui::SetCursorPosX(scaled(stage_margin));
  const auto header = fmt::format("page {}", page + 1);
  // The selected page's header is shown in normal text; the others are dimmed.
  if (page == app.selection.page) {
    ImGui::TextUnformatted(header.c_str());
  } else {
    ImGui::TextDisabled("%s", header.c_str());
  }
  ImGui::SameLine(0, scaled(8));
  // With one page the delete button is disabled, matching delete_page's refusal to remove the last
  // page.
  ImGui::BeginDisabled(pages <= 1);
  // The text before "##" is what the button shows; the part after makes its ID unique per page.
  const auto button = fmt::format("\xe2\x88\x92##page {}", page + 1);
  const bool clicked = ImGui::SmallButton(button.c_str());
  ImGui::EndDisabled();
  note_item(fmt::format("delete page {}", page + 1));
  hover_text(pages <= 1 ? "a profile needs at least one page" : "delete this page and the tiles on it");
  // An empty page is deleted at once, so the page list can shrink while this frame's loop runs.
  if (clicked) ask_to_delete_page(app, page);
}

void draw_pages(StudioApp& app, StudioView& view, float scale) {
  const auto pages = app.profiles[app.selection.profile].pages.size();
  // The loop also checks the live page count, because a header click can delete a page mid-loop.
  // `pages` keeps the count from before the loop for the headers.
  for (std::size_t page = 0; page < pages && page < app.profiles[app.selection.profile].pages.size(); ++page) {
    ImGui::Dummy(ImVec2(0, scaled(10)));
    draw_page_header(app, page, pages);
    ImGui::Dummy(ImVec2(0, scaled(4)));
    const float margin = scaled(stage_margin);
    const ImVec2 origin = on_whole_pixels(ImVec2(ImGui::GetCursorScreenPos().x + margin, ImGui::GetCursorScreenPos().y));
    const auto cells = static_cast<std::size_t>(app.grid.cols * app.grid.rows);
    std::optional<CellOnScreen> focused;
    for (std::size_t tile = 0; tile < cells; ++tile) {
      // The focused cell's record is the one draw_cell has just appended to view.cells.
      if (draw_cell(app, view, TileSlot{page, tile}, origin, scale)) focused = view.cells.back();
    }
    if (focused) draw_focus_ring(focused->min, focused->max);
    // The cells were placed by absolute screen position, so after each page the cursor returns to
    // the left edge and drops below the whole tile area.
    ImGui::SetCursorScreenPos(ImVec2(origin.x - margin, origin.y + tile_area_height * scale));
  }
}

}  // namespace

void draw_stage(StudioApp& app, StudioView& view) {
  // With no profile selected, the stage stays empty.
  if (app.selection.profile >= app.profiles.size()) return;
  // The magnification is worked out once per frame and shared by the strip and every page.
  const float scale = magnification();
  ImGui::Dummy(ImVec2(0, scaled(stage_margin)));
  draw_strip_preview(app, view, scale);
  draw_pages(app, view, scale);
  ImGui::Dummy(ImVec2(0, scaled(10)));
  ImGui::SetCursorPosX(scaled(stage_margin));
  if (ImGui::Button("+ page")) add_page(app);
  note_item("+ page");
  ImGui::Dummy(ImVec2(0, scaled(stage_margin)));
}

void draw_page_deletion_dialog(StudioApp& app) {
  constexpr const char* title = "Delete page";
  // The modal opens whenever a request waits and the modal is not open yet.
  if (app.page_to_delete && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    return;
  }
  if (app.page_to_delete) {
    const auto page = app.page_to_delete->page;
    // The count is read again each frame, so it follows the page as it stands.
    ImGui::Text("Delete page %zu and the %zu tile(s) on it?", page + 1, filled_tiles(app, page));
    ImGui::TextDisabled("Ctrl+Z brings it back.");
  }
  ImGui::Spacing();
  // Enter deletes: the question is the confirmation, and Ctrl+Z still brings the page back.
  const auto key = dialog_key();
  std::optional<bool> answer;
  if (ImGui::Button("Delete page") || key == DialogKey::confirm) answer = true;
  note_item("Delete page");
  ImGui::SameLine();
  if (ImGui::Button("Keep it") || key == DialogKey::cancel) answer = false;
  note_item("Keep it");
  // The dialog also closes when no request waits any more. Answering no then only clears what is
  // waiting.
  if (answer || !app.page_to_delete) {
    answer_page_deletion(app, answer.value_or(false));
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace korrimand::studio
