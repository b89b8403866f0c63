/*
 * Keeps a cache in the app of why check_tile would refuse each tile, keyed by profile, page and
 * tile index. tile_problem finds or makes the entry and runs the check only when the entry is new,
 * or when its saved tile, profile name, page count or profile count no longer match.
 * count_tile_problems sends every tile of every profile through tile_problem, so counting also
 * fills and refreshes the cache.
 */
#include "studio/tile_problems.h"

#include "compile/tile_check.h"

namespace korrimand::studio {
namespace {

bool still_current(const CheckedTile& checked, const TileSpec& tile, const Profile& profile,
                   std::size_t profile_count) {
  return checked.tile == tile && checked.profile_name == profile.name && checked.page_count == profile.pages.size() &&
         checked.profile_count == profile_count;
}

}  // namespace

const std::string& tile_problem(StudioApp& app, std::size_t profile, std::size_t page, std::size_t tile) {
  // Indexes out of range get this one static empty string, so the returned reference always points
  // at a live string.
  static const std::string none;
  if (profile >= app.profiles.size()) return none;
  const auto& owner = app.profiles[profile];
  if (page >= owner.pages.size() || tile >= owner.pages[page].size()) return none;
  const auto& spec = owner.pages[page][tile];
  const auto profile_count = app.profiles.size();
  // try_emplace leaves an existing entry as it is and says whether it made a new one.
  auto [entry, fresh] = app.checked_tiles.try_emplace(TilePlace{profile, page, tile});
  auto& checked = entry->second;
  if (fresh || !still_current(checked, spec, owner, profile_count)) {
    // The keyboard layout changes which keys a chord types, never whether it is refused.
    const auto outcome = check_tile(spec, owner, profile_count, app.profiles_folder, no_chord_translation);
    checked = CheckedTile{spec, owner.name, owner.pages.size(), profile_count,
                          outcome ? std::string() : outcome.error().render()};
  }
  return checked.problem;
}

std::size_t count_tile_problems(StudioApp& app) {
  std::size_t count = 0;
  for (std::size_t profile = 0; profile < app.profiles.size(); ++profile) {
    const auto& pages = app.profiles[profile].pages;
    for (std::size_t page = 0; page < pages.size(); ++page) {
      for (std::size_t tile = 0; tile < pages[page].size(); ++tile) {
        if (!tile_problem(app, profile, page, tile).empty()) ++count;
      }
    }
  }
  return count;
}

}  // namespace korrimand::studio
