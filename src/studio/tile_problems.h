#pragma once
// What the compiler would refuse in each tile, found as the user edits rather than at the next
// sync. Each tile is checked again only when it, its profile's name or page count, or the number of
// profiles changed, so drawing the stage every frame decodes no picture.

#include <cstddef>
#include <string>

#include "studio/studio_app.h"

namespace korrimand::studio {

/// Why the compiler would refuse the tile in its words; empty when it would take it or there is no
/// such tile.
[[nodiscard]] const std::string& tile_problem(StudioApp& app, std::size_t profile, std::size_t page,
                                              std::size_t tile);

/// How many tiles of all the profiles the compiler would refuse.
[[nodiscard]] std::size_t count_tile_problems(StudioApp& app);

}  // namespace korrimand::studio
