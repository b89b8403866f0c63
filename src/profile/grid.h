#pragma once
// The grid ladder: the only ways the deck divides its 320 x 192 tile area, and where each slot
// sits on every rung.

#include <array>
#include <string>

#include "base/error.h"

namespace korrimand {

struct JsonValue;

/// Size of the tile area above the status strip.
inline constexpr int tile_area_width = 320;
inline constexpr int tile_area_height = 192;

/// A grid as device.json writes it; once read it is always a rung of the ladder.
struct GridRaw {
  int cols = 4;
  int rows = 3;

  bool operator==(const GridRaw&) const = default;
};

/// The rungs in their fixed order: 4x3, 4x2, 3x2, 2x1.
inline constexpr std::array<GridRaw, 4> ladder = {GridRaw{4, 3}, GridRaw{4, 2}, GridRaw{3, 2}, GridRaw{2, 1}};

/// True when cols x rows is a rung of the ladder.
[[nodiscard]] bool on_ladder(int cols, int rows);

/// "4x3 - 12 tiles, 80x64" for a rung, "off-ladder" for any other pair.
[[nodiscard]] std::string grid_label(int cols, int rows);

/// A slot's place in pixels inside the tile area.
struct TileRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const TileRect&) const = default;
};

/// The rectangle of `slot` (row by row from 0). The first 320 mod cols columns are one pixel wider.
/// A grid without columns or rows has only empty rectangles.
[[nodiscard]] TileRect tile_rect(int cols, int rows, int slot);

/// Reads a `GridRaw` object: `cols` and `rows` both required, the pair on the ladder
/// ("grid {}x{} is not on the ladder").
[[nodiscard]] Result<GridRaw> read_grid(const JsonValue& value);

}  // namespace korrimand
