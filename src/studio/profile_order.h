#pragma once
// Studio keeps its profiles in profile order, the order the deck counts profile links in, so that
// the rail, the "To profile" chooser and the deck agree. Edits that add, remove or rename profiles
// put the order back and carry every link, the selection and a pending edit with their profiles.

#include <cstddef>

#include "studio/studio_app.h"

namespace korrimand::studio {

/// After `app.profiles` gained a profile at its end: puts it in its place.
void place_added_profile(StudioApp& app);
/// After profile `removed` (counted before the removal) was taken out of `app.profiles`: links to
/// it point at nothing, links to those after it move up.
void close_removed_profile(StudioApp& app, std::size_t removed);
/// After profiles kept their number but may have changed place (a new name or title rule).
void restore_profile_order(StudioApp& app);

}  // namespace korrimand::studio
