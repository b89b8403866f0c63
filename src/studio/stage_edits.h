#pragma once
// What the stage does to the document: tiles moved, copied and placed from the library, pictures
// dropped on tiles and on the strip, the tile menu, pages added and deleted. Each edit records its
// undo step with the text it shows, marks the document unsaved and selects what it changed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "studio/studio_app.h"

namespace korrimand::studio {

/// A tile cell of the selected profile.
struct TileSlot {
  std::size_t page = 0;
  std::size_t tile = 0;

  bool operator==(const TileSlot&) const = default;
};

/// Copies a picture into the profiles folder and returns the file name a tile or backdrop stores:
/// its own name when free or holding the same bytes, else "{stem}-{n}.{ext}" for n from 2 to 99.
[[nodiscard]] Result<std::string> import_image(const std::filesystem::path& source,
                                               const std::filesystem::path& profiles_folder);

/// The tile at a slot of the selected profile; nothing when the slot is out of range.
[[nodiscard]] const TileSpec* tile_at(const StudioApp& app, TileSlot slot);
/// Selects a tile cell and turns the inspector to it.
void select_tile(StudioApp& app, TileSlot slot);

/// Moves the selection by whole cells (columns right, rows down) within its page's grid; at an edge
/// it stays. Says whether it moved.
bool move_selection(StudioApp& app, int columns, int rows);

/// Starts dragging a tile of the selected profile.
void start_tile_drag(StudioApp& app, TileSlot slot);
/// Ends the drag in progress over `target` (nothing: outside the pages); `copy` when Ctrl is held.
void end_drag(StudioApp& app, std::optional<TileSlot> target, bool copy);

/// The first of the dropped files becomes the tile's picture.
void drop_picture_on_tile(StudioApp& app, TileSlot slot, const std::vector<std::filesystem::path>& files);
/// The first of the dropped files becomes the selected profile's backdrop picture.
void drop_picture_on_strip(StudioApp& app, const std::vector<std::filesystem::path>& files);
/// A file chosen through "browse..." becomes the tile's picture.
void browsed_picture_for_tile(StudioApp& app, TileSlot slot, const std::filesystem::path& file);
/// A file chosen through "browse..." becomes the selected profile's backdrop picture.
void browsed_picture_for_backdrop(StudioApp& app, const std::filesystem::path& file);

// The tile menu.
void cut_tile(StudioApp& app, TileSlot slot);
void copy_tile(StudioApp& app, TileSlot slot);
void paste_tile(StudioApp& app, TileSlot slot);
void save_tile_to_library(StudioApp& app, TileSlot slot);
void clear_tile(StudioApp& app, TileSlot slot);

/// Appends an empty page to the selected profile and selects it.
void add_page(StudioApp& app);
/// Deletes a page of the selected profile; a profile keeps at least one.
void delete_page(StudioApp& app, std::size_t page);
/// How many tiles on a page of the selected profile hold something.
[[nodiscard]] std::size_t filled_tiles(const StudioApp& app, std::size_t page);
/// Deletes an empty page at once; a page that holds tiles waits for the user's answer.
void ask_to_delete_page(StudioApp& app, std::size_t page);
/// The user's answer about the page that waits: deleted as one undo step, or kept.
void answer_page_deletion(StudioApp& app, bool delete_it);

}  // namespace korrimand::studio
