/*
 * Carries out the stage's edits on the selected profile's pages. Each edit checks its slot through
 * tile_at, then goes through edit, which records the undo snapshot, applies the change, refreshes
 * the unsaved flag and sets the status, in that order. end_drag sends a tile drag to a move or
 * copy and a library drag to a placement. Pictures go through import_image, which copies them into
 * the profiles folder before a tile or backdrop stores their file name. A page deletion can wait
 * in app.page_to_delete until answer_page_deletion receives the user's answer.
 */
#include "studio/stage_edits.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/letter_case.h"
#include "base/utf8_path.h"
#include "picture/image.h"
#include "platform/files.h"
#include "profile/library.h"
#include "profile/reflow.h"
#include "studio/session.h"

namespace korrimand::studio {
namespace {

// The highest number tried for a renamed copy; numbering starts at 2.
constexpr int last_copy_number = 99;

// A failed comparison counts as a different file, as when either path does not exist.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

// An error while checking counts as no file, so the caller goes on to write one.
bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Writes the bytes under `name` in the folder, replacing any file already there, and returns the
// name for the tile or backdrop to store. A failed write carries the target path in its message.
Result<std::string> store_copy(const std::string& bytes, const std::filesystem::path& folder, const std::string& name) {
  const auto target = folder / path_from_utf8(name);
  auto written = context(platform::replace_file(target, bytes), "writing {}", utf8_of(target));
  if (!written) return std::unexpected(written.error());
  return name;
}

// Indexes without checking: callers first confirm the slot through tile_at or their own range
// check.
Page& page_of(StudioApp& app, std::size_t page) { return app.profiles[app.selection.profile].pages[page]; }

TileSpec& tile_of(StudioApp& app, TileSlot slot) { return page_of(app, slot.page)[slot.tile]; }

// The number of tiles on one page; a new page is given this many.
std::size_t cell_count(const StudioApp& app) { return static_cast<std::size_t>(app.grid.cols * app.grid.rows); }

// One editing step: the undo snapshot, the change, the unsaved flag and the status, in that order.
template <typename Change>
void edit(StudioApp& app, const std::string& label, Change change) {
  // The snapshot comes first so that undo returns to the state before the change. The unsaved flag
  // is refreshed after the change so that it compares the new texts with the saved fingerprint.
  record_undo(app, label);
  change();
  refresh_unsaved(app);
  set_status(app, StatusKind::ok, label);
}

// The numbers shown are one-based, and only the source page is named. Moving page 2 tile 1 to tile
// 4 of page 1 reads "moved tile 1 from page 2 to tile 4".
std::string move_message(bool copy, TileSlot from, TileSlot to) {
  const auto* const word = copy ? "copied" : "moved";
  if (from.page == to.page) return fmt::format("{} tile {} to tile {}", word, from.tile + 1, to.tile + 1);
  return fmt::format("{} tile {} from page {} to tile {}", word, from.tile + 1, from.page + 1, to.tile + 1);
}

void drop_tile(StudioApp& app, const TileDrag& drag, TileSlot target, bool copy) {
  const TileSlot source{drag.page, drag.tile};
  // Dropping on the starting cell changes nothing and records no undo step. So does a drop after
  // the source has gone out of range.
  if (source == target || !tile_at(app, source)) return;
  edit(app, move_message(copy, source, target), [&] {
    // The target takes the tile as it was when the drag began. A move then puts the target's
    // former tile in the source, so two filled cells swap. A copy leaves the source as it was.
    auto former = tile_of(app, target);
    tile_of(app, target) = drag.copy;
    if (!copy) tile_of(app, source) = std::move(former);
  });
  select_tile(app, target);
}

void place_entry(StudioApp& app, const LibraryDrag& drag, TileSlot target) {
  // Whatever the target held is overwritten by the entry's tile.
  edit(app, fmt::format("placed {} on tile {}", drag.name, target.tile + 1), [&] { tile_of(app, target) = drag.copy; });
  select_tile(app, target);
}

Result<std::string> import_first(const StudioApp& app, const std::vector<std::filesystem::path>& files) {
  // Only the first dropped file is used; the rest are ignored.
  if (files.empty()) return fail("dropped item has no filename");
  return import_image(files.front(), app.profiles_folder);
}

// `how` names the way the picture came ("drop", "browse") in the failure's words.
void put_picture_on_tile(StudioApp& app, TileSlot slot, const Result<std::string>& stored, std::string_view how) {
  // A failed import shows an error status, such as "drop failed: ...", and records no undo step.
  if (!stored) {
    set_status(app, StatusKind::error, fmt::format("{} failed: {}", how, stored.error()));
    return;
  }
  // Only the icon changes; the label and the rest of the tile stay.
  edit(app, fmt::format("tile {} <- {}", slot.tile + 1, *stored), [&] { tile_of(app, slot).icon = *stored; });
  select_tile(app, slot);
}

void put_picture_on_backdrop(StudioApp& app, const Result<std::string>& stored, std::string_view how) {
  if (!stored) {
    set_status(app, StatusKind::error, fmt::format("{} failed: {}", how, stored.error()));
    return;
  }
  edit(app, fmt::format("backdrop <- {}", *stored), [&] {
    auto& screen = app.profiles[app.selection.profile].screen;
    // A profile with no screen settings gets default ones, so the picture has somewhere to go.
    if (!screen) screen.emplace();
    screen->image = *stored;
  });
}

bool holds_tile(const StudioApp& app, TileSlot slot) {
  const auto* tile = tile_at(app, slot);
  return tile && !is_empty_tile(*tile);
}

}  // namespace

Result<std::string> import_image(const std::filesystem::path& source, const std::filesystem::path& profiles_folder) {
  const auto name = utf8_of(source.filename());
  if (name.empty()) return fail("dropped item has no filename");
  if (!has_picture_extension(name)) return fail("{}: not an image this renderer decodes", name);
  std::error_code error;
  std::filesystem::create_directories(profiles_folder, error);
  if (error) return fail("creating {}: {}", utf8_of(profiles_folder), error.message());
  const auto own = profiles_folder / source.filename();
  // A source that is already this file in the profiles folder is used as it is, without copying.
  if (same_file(source, own)) return name;
  auto bytes = platform::read_file(source, max_picture_file_bytes);
  if (!bytes) return context(std::move(bytes), "reading {}", utf8_of(source));
  if (!file_exists(own)) return store_copy(*bytes, profiles_folder, name);
  // A file of the same name holding the same bytes is reused. If that file cannot be read, it
  // counts as different and a numbered copy is made.
  if (auto existing = platform::read_file(own, max_picture_file_bytes); existing && *existing == *bytes) return name;
  const auto stem = utf8_of(source.stem());
  const auto extension = ascii_lower(utf8_of(source.extension()));
  // Numbered names are checked only for existence, and the extension is lowercased. Importing a
  // different "Photo.PNG" gives "Photo-2.png", or "Photo-3.png" when that name is taken.
  for (int number = 2; number <= last_copy_number; ++number) {
    const auto numbered = fmt::format("{}-{}{}", stem, number, extension);
    if (!file_exists(profiles_folder / path_from_utf8(numbered))) return store_copy(*bytes, profiles_folder, numbered);
  }
  // Once every number up to 99 is taken, the import fails rather than overwriting a file.
  return fail("too many files named like {}", name);
}

const TileSpec* tile_at(const StudioApp& app, TileSlot slot) {
  // Each index is checked in turn, so a slot past any end gives nullptr rather than reading out of
  // range.
  if (app.selection.profile >= app.profiles.size()) return nullptr;
  const auto& pages = app.profiles[app.selection.profile].pages;
  if (slot.page >= pages.size() || slot.tile >= pages[slot.page].size()) return nullptr;
  return &pages[slot.page][slot.tile];
}

void select_tile(StudioApp& app, TileSlot slot) {
  // There is no range check here; callers pass slots they have already checked.
  app.selection.page = slot.page;
  app.selection.tile = slot.tile;
  app.inspector = InspectorView::tile;
}

bool move_selection(StudioApp& app, int columns, int rows) {
  const int width = app.grid.cols;
  // Tiles are numbered row by row, so the column is tile % width and the row is tile / width. With
  // 4 columns, tile 6 is column 2 of row 1, and moving one column right selects tile 7. The page
  // never changes.
  const int tile = static_cast<int>(app.selection.tile);
  const int column = tile % width + columns;
  const int row = tile / width + rows;
  if (column < 0 || column >= width || row < 0 || row >= app.grid.rows) return false;
  select_tile(app, TileSlot{app.selection.page, static_cast<std::size_t>(row * width + column)});
  return true;
}

void start_tile_drag(StudioApp& app, TileSlot slot) {
  // An out-of-range slot starts no drag. The tile is copied into the drag, so the drop uses it as
  // it was when grabbed.
  if (const auto* tile = tile_at(app, slot)) app.drag = TileDrag{slot.page, slot.tile, *tile};
}

void end_drag(StudioApp& app, std::optional<TileSlot> target, bool copy) {
  // The drag is cleared before anything else, so every way out of this function ends it, including
  // a drop outside the pages.
  const auto drag = std::exchange(app.drag, Drag{});
  if (std::holds_alternative<std::monostate>(drag)) return;
  if (!target || !tile_at(app, *target)) {
    set_status(app, StatusKind::info, "dropped outside the pages - nothing moved");
    return;
  }
  if (const auto* tile = std::get_if<TileDrag>(&drag)) drop_tile(app, *tile, *target, copy);
  if (const auto* entry = std::get_if<LibraryDrag>(&drag)) place_entry(app, *entry, *target);
}

void drop_picture_on_tile(StudioApp& app, TileSlot slot, const std::vector<std::filesystem::path>& files) {
  // The slot is checked before importing, so no file is copied for a cell that is not there.
  if (!tile_at(app, slot)) return;
  put_picture_on_tile(app, slot, import_first(app, files), "drop");
}

void drop_picture_on_strip(StudioApp& app, const std::vector<std::filesystem::path>& files) {
  // The backdrop belongs to the selected profile, so nothing is imported when no profile is
  // selected.
  if (app.selection.profile >= app.profiles.size()) return;
  put_picture_on_backdrop(app, import_first(app, files), "drop");
}

void browsed_picture_for_tile(StudioApp& app, TileSlot slot, const std::filesystem::path& file) {
  if (!tile_at(app, slot)) return;
  put_picture_on_tile(app, slot, import_image(file, app.profiles_folder), "browse");
}

void browsed_picture_for_backdrop(StudioApp& app, const std::filesystem::path& file) {
  if (app.selection.profile >= app.profiles.size()) return;
  put_picture_on_backdrop(app, import_image(file, app.profiles_folder), "browse");
}

void cut_tile(StudioApp& app, TileSlot slot) {
  if (!holds_tile(app, slot)) return;
  // The clipboard takes the tile before the cell is emptied. An empty cell is neither cut nor
  // copied.
  app.clipboard = *tile_at(app, slot);
  edit(app, fmt::format("cut tile {}", slot.tile + 1), [&] { tile_of(app, slot) = TileSpec{}; });
  select_tile(app, slot);
}

void copy_tile(StudioApp& app, TileSlot slot) {
  if (!holds_tile(app, slot)) return;
  app.clipboard = *tile_at(app, slot);
  // Copying leaves the document as it is, so it only sets a status and records no undo step.
  set_status(app, StatusKind::ok, fmt::format("copied tile {} - right-click another tile to paste", slot.tile + 1));
}

void paste_tile(StudioApp& app, TileSlot slot) {
  if (!app.clipboard || !tile_at(app, slot)) return;
  // The clipboard tile replaces the cell whole, whether the cell is filled or empty.
  edit(app, fmt::format("pasted into tile {}", slot.tile + 1), [&] { tile_of(app, slot) = *app.clipboard; });
  select_tile(app, slot);
}

void save_tile_to_library(StudioApp& app, TileSlot slot) {
  if (!holds_tile(app, slot)) return;
  const auto& tile = *tile_at(app, slot);
  // An unlabelled tile is named by its one-based number, for example "tile 3".
  auto name = tile.label.empty() ? fmt::format("tile {}", slot.tile + 1) : tile.label;
  // The entry is added in memory before the save, so it stays in the library even when writing
  // fails. This records no undo step.
  app.user_library.push_back(Entry{name, LibraryGroup{LibraryGroup::Kind::other, {}}, tile});
  if (auto saved = save_library(app.profiles_folder, app.user_library); !saved) {
    set_status(app, StatusKind::error, fmt::format("the library did not save: {}", saved.error()));
    return;
  }
  set_status(app, StatusKind::ok, fmt::format("{} saved to the library", name));
}

void clear_tile(StudioApp& app, TileSlot slot) {
  if (!holds_tile(app, slot)) return;
  edit(app, fmt::format("cleared tile {}", slot.tile + 1), [&] { tile_of(app, slot) = TileSpec{}; });
  select_tile(app, slot);
}

void add_page(StudioApp& app) {
  if (app.selection.profile >= app.profiles.size()) return;
  auto& pages = app.profiles[app.selection.profile].pages;
  // The label counts the page about to be added: with two pages it reads "added page 3". The new
  // page holds cols * rows default tiles.
  edit(app, fmt::format("added page {}", pages.size() + 1), [&] { pages.emplace_back(cell_count(app)); });
  app.selection.page = pages.size() - 1;
}

void delete_page(StudioApp& app, std::size_t page) {
  if (app.selection.profile >= app.profiles.size()) return;
  auto& pages = app.profiles[app.selection.profile].pages;
  // A profile keeps its last page, and an index past the end does nothing.
  if (pages.size() <= 1 || page >= pages.size()) return;
  edit(app, fmt::format("deleted page {} of {}", page + 1, pages.size()),
       [&] { pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(page)); });
  // The selected page is clamped, not shifted. With three pages and the third selected, deleting
  // any page leaves index 1 selected, which is now the last page.
  app.selection.page = std::min(app.selection.page, pages.size() - 1);
}

std::size_t filled_tiles(const StudioApp& app, std::size_t page) {
  if (app.selection.profile >= app.profiles.size()) return 0;
  const auto& pages = app.profiles[app.selection.profile].pages;
  if (page >= pages.size()) return 0;
  // Counts the tiles that is_empty_tile rejects. An out-of-range profile or page gives 0.
  return static_cast<std::size_t>(std::ranges::count_if(pages[page], [](const TileSpec& tile) { return !is_empty_tile(tile); }));
}

void ask_to_delete_page(StudioApp& app, std::size_t page) {
  // An empty page, or an index out of range, goes straight to delete_page, which itself refuses
  // the last page and indexes past the end.
  if (filled_tiles(app, page) == 0) {
    delete_page(app, page);
    return;
  }
  // The profile is stored with the page, so the answer can be matched to the profile it was asked
  // about.
  app.page_to_delete = PageDeletion{app.selection.profile, page};
}

void answer_page_deletion(StudioApp& app, bool delete_it) {
  // The waiting request is cleared whatever the answer. The page is deleted only on a yes while
  // the same profile is still selected.
  const auto waiting = std::exchange(app.page_to_delete, std::nullopt);
  if (delete_it && waiting && waiting->profile == app.selection.profile) delete_page(app, waiting->page);
}

}  // namespace korrimand::studio
