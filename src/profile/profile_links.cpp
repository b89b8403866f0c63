/*
 * Sorts profiles into profile order through a permutation of their indices, then rewrites
 * goto_profile links through a byte map from old positions to new ones. The map comes from the
 * caller's origins and the new positions. It is applied to every profile after the move, new ones
 * included.
 */
#include "profile/profile_links.h"

#include <algorithm>
#include <numeric>

#include "profile/action_walk.h"
#include "profile/profiles_folder.h"

namespace korrimand {
namespace {

// For each position counted before, where that profile stands now.
std::vector<std::uint8_t> position_map(const std::vector<std::optional<std::size_t>>& origins,
                                       const std::vector<std::size_t>& new_positions, std::size_t before) {
  // Slots that no surviving profile claims keep gone_profile. For example, before=3, origins {0,
  // none, 2} and new positions {1, 0, 2} give {1, 255, 2}, so old position 1 now points at
  // nothing.
  std::vector<std::uint8_t> map(before, gone_profile);
  for (std::size_t index = 0; index < origins.size(); ++index) {
    // An origin at or past `before` is left out, so it cannot write past the map.
    if (origins[index] && *origins[index] < before)
      map[*origins[index]] = static_cast<std::uint8_t>(new_positions[index]);
  }
  return map;
}

void retarget_links(Profile& profile, const std::vector<std::uint8_t>& map) {
  for (Page& page : profile.pages) {
    for (TileSpec& tile : page) {
      visit_actions(tile, [&](ActionSpec& action) {
        if (action.type == ActionType::goto_profile)
          action.profile = action.profile < map.size() ? map[action.profile] : gone_profile;
      });
    }
  }
}

}  // namespace

std::vector<std::size_t> reorder_keeping_links(std::vector<Profile>& profiles,
                                               const std::vector<std::optional<std::size_t>>& origins,
                                               std::size_t before) {
  std::vector<std::size_t> order(profiles.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Indices are sorted instead of profiles, so the comparator reads profiles that have not been
  // moved yet and the permutation stays available.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return comes_before(profiles[a], profiles[b]); });
  std::vector<std::size_t> new_positions(profiles.size());
  // This inverts the permutation. order {2,0,1} gives new_positions {1,2,0}: profile 2 goes first.
  for (std::size_t position = 0; position < order.size(); ++position) new_positions[order[position]] = position;

  const auto map = position_map(origins, new_positions, before);
  std::vector<Profile> sorted;
  sorted.reserve(profiles.size());
  for (const std::size_t index : order) sorted.push_back(std::move(profiles[index]));
  for (Profile& profile : sorted) retarget_links(profile, map);
  profiles = std::move(sorted);
  return new_positions;
}

}  // namespace korrimand
