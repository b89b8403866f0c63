#pragma once
// Tile alternates: which of a page's tiles show one of their alternates now, and the tile as it then
// is (the alternate's label, colour and tap in place of its own).

#include <cstddef>
#include <optional>
#include <vector>

#include "conditions/conditions.h"
#include "profile/profile.h"

namespace korrimand {

/// Per slot of a page (at most twelve): the position of the alternate that applies, or none.
using Resolution = std::vector<std::optional<std::size_t>>;

/// The page's resolution: for each of its first min(12, tiles, `slots`) tiles the first alternate
/// whose condition holds.
[[nodiscard]] Resolution resolve_page(const Page& page, const CondContext& context, int slots);

/// The tile with the alternate's label, colour and tap where it gives them; the tile itself for none.
[[nodiscard]] TileSpec resolved_tile(const TileSpec& tile, std::optional<std::size_t> alternate);

}  // namespace korrimand
