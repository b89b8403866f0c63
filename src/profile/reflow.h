#pragma once
// Laying pages out again when the grid changes: pages that no longer fit are split, every page is
// padded to the new number of slots, and page jumps follow their pages.

#include <vector>

#include "base/error.h"
#include "profile/profile.h"

namespace korrimand {

/// True for a tile that shows and does nothing: no label, picture, live face or alternates, the
/// default colour, and no tap or hold. The confirm flags do not count.
[[nodiscard]] bool is_empty_tile(const TileSpec& tile);

/// The number of tiles up to and including the last tile that is not empty.
[[nodiscard]] std::size_t used_length(const Page& page);

/// Rewrites every profile's pages for a cols x rows grid. Either every profile is rewritten or, on
/// error (a profile that would need more than 255 pages), none is.
[[nodiscard]] Status reflow(std::vector<Profile>& profiles, int cols, int rows);

}  // namespace korrimand
