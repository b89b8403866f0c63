/*
 * Puts app.profiles back in profile order after the rail's edits. Each public function lists, for
 * every profile now in the list, the place it held before (or nothing for a new one) and passes
 * that to reorder_keeping_links; keep_links_in_order then moves the selection and any pending text
 * edit to their profiles' new places.
 */
#include "studio/profile_order.h"

#include <optional>
#include <vector>

#include "profile/profile_links.h"

namespace korrimand::studio {
namespace {

using Origins = std::vector<std::optional<std::size_t>>;

void keep_links_in_order(StudioApp& app, const Origins& origins, std::size_t before) {
  const auto positions = reorder_keeping_links(app.profiles, origins, before);
  // `positions` is indexed by a profile's place in the list as passed in; an index past its end is
  // left as it is.
  if (app.selection.profile < positions.size()) app.selection.profile = positions[app.selection.profile];
  if (app.pending_edit && app.pending_edit->profile < positions.size()) {
    app.pending_edit->profile = positions[app.pending_edit->profile];
  }
}

Origins origins_unchanged(std::size_t count) {
  Origins origins;
  for (std::size_t index = 0; index < count; ++index) origins.emplace_back(index);
  return origins;
}

}  // namespace

void place_added_profile(StudioApp& app) {
  if (app.profiles.empty()) return;
  const auto before = app.profiles.size() - 1;
  auto origins = origins_unchanged(before);
  // The new profile is last and came from nowhere. Example: 3 profiles grown to 4 give origins {0,
  // 1, 2, none} and before 3.
  origins.emplace_back(std::nullopt);
  keep_links_in_order(app, origins, before);
}

void close_removed_profile(StudioApp& app, std::size_t removed) {
  Origins origins;
  for (std::size_t index = 0; index < app.profiles.size(); ++index)
    origins.emplace_back(index < removed ? index : index + 1);
  keep_links_in_order(app, origins, app.profiles.size() + 1);
}

void restore_profile_order(StudioApp& app) {
  keep_links_in_order(app, origins_unchanged(app.profiles.size()), app.profiles.size());
}

}  // namespace korrimand::studio
