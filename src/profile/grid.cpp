/*
 * Places the slots of the fixed grid ladder in pixels and checks grids read from JSON against that
 * ladder. on_ladder, grid_label and read_grid all look up the same ladder table. tile_rect divides
 * the tile area with integer division and hands any spare horizontal pixels to the leftmost
 * columns.
 */
#include "profile/grid.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/json_read.h"

namespace korrimand {

bool on_ladder(int cols, int rows) {
  return std::find(ladder.begin(), ladder.end(), GridRaw{cols, rows}) != ladder.end();
}

std::string grid_label(int cols, int rows) {
  if (!on_ladder(cols, rows)) return "off-ladder";
  const TileRect first = tile_rect(cols, rows, 0);
  // The size shown is slot 0's rectangle. For 4x3 that is 320/4 by 192/3, giving "4x3 - 12 tiles,
  // 80x64".
  return fmt::format("{}x{} - {} tiles, {}x{}", cols, rows, cols * rows, first.width, first.height);
}

TileRect tile_rect(int cols, int rows, int slot) {
  if (cols <= 0 || rows <= 0 || slot < 0) return {};
  const int col = slot % cols;
  const int row = slot / cols;
  const int base_width = tile_area_width / cols;
  // Example for 3 columns: base_width is 106 and wider is 2. The x positions are 0, 107 and 214,
  // and the widths are 107, 107 and 106, which sum to 320.
  const int wider = tile_area_width % cols;  // columns that take one spare pixel each
  // Any leftover rows of pixels are dropped. On every rung 192 divides evenly (64, 96, 192), so
  // nothing is lost there.
  const int height = tile_area_height / rows;
  return TileRect{
      .x = col * base_width + std::min(col, wider),
      .y = row * height,
      .width = base_width + (col < wider ? 1 : 0),
      .height = height,
  };
}

Result<GridRaw> read_grid(const JsonValue& value) {
  auto object = JsonObject::open(value, "a grid");
  if (!object) return fail(std::move(object.error()));
  std::uint32_t cols = 0;
  std::uint32_t rows = 0;
  JsonFields fields(*object);
  fields.required("cols", cols, json_u32).required("rows", rows, json_u32);
  if (!fields.status()) return fail(fields.status().error());
  for (const GridRaw& rung : ladder) {
    // The comparison is done in unsigned form against the u32 values the reader produced. A match
    // returns the ladder's own rung.
    if (static_cast<std::uint32_t>(rung.cols) == cols && static_cast<std::uint32_t>(rung.rows) == rows) return rung;
  }
  return fail("grid {}x{} is not on the ladder", cols, rows);
}

}  // namespace korrimand
