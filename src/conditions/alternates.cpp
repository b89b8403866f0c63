/*
 * Picks, for each slot of a page, the first alternate whose condition holds, and builds the tile
 * as shown with that alternate's label, colour and tap laid over its own.
 */
#include "conditions/alternates.h"

#include <algorithm>

namespace korrimand {

namespace {
constexpr std::size_t max_resolved_slots = 12;
}  // namespace

Resolution resolve_page(const Page& page, const CondContext& context, int slots) {
  // Capped at twelve, the page's size and `slots`; a negative `slots` counts as 0 and yields an
  // empty resolution.
  const auto count = std::min({max_resolved_slots, page.size(), static_cast<std::size_t>(std::max(slots, 0))});
  Resolution resolution(count);
  for (std::size_t slot = 0; slot < count; ++slot) {
    const auto& alternates = page[slot].when;
    const auto applies = std::ranges::find_if(alternates, [&](const Variant& v) { return eval_cond(v.cond, context); });
    if (applies != alternates.end()) resolution[slot] = static_cast<std::size_t>(applies - alternates.begin());
  }
  return resolution;
}

TileSpec resolved_tile(const TileSpec& tile, std::optional<std::size_t> alternate) {
  TileSpec resolved = tile;
  // A position past the tile's alternates returns the tile unchanged, as none does.
  if (!alternate || *alternate >= tile.when.size()) return resolved;
  const auto& chosen = tile.when[*alternate];
  if (chosen.label) resolved.label = *chosen.label;
  if (chosen.bg) resolved.bg = *chosen.bg;
  if (chosen.tap) resolved.tap = *chosen.tap;
  return resolved;
}

}  // namespace korrimand
