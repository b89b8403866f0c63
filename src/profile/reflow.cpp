/*
 * Lays a profile's pages out again for a new grid size. Each old page's tiles, up to the last
 * non-empty one, are cut into chunks of `cells` and padded. A map from each old page to its first
 * new page then rewrites goto_page actions. reflow counts the pages every profile would need
 * before touching any of them, so a profile over the card's limit leaves all profiles unchanged.
 */
#include "profile/reflow.h"

#include <algorithm>

#include "profile/action_walk.h"

namespace korrimand {
namespace {

// The card numbers a profile's pages in one byte.
constexpr std::size_t max_pages = 255;

// Rounds up and never returns zero, because an empty page still becomes one page. used=10 and
// cells=4 give 3; used=0 gives 1.
std::size_t pages_needed(std::size_t used, std::size_t cells) { return std::max<std::size_t>(1, (used + cells - 1) / cells); }

std::size_t new_page_count(const Profile& profile, std::size_t cells) {
  std::size_t count = 0;
  for (const Page& page : profile.pages) count += pages_needed(used_length(page), cells);
  return count;
}

void retarget(TileSpec& tile, const std::vector<std::uint8_t>& page_map) {
  visit_actions(tile, [&](ActionSpec& action) {
    // A jump to a page index past the map is left as it is.
    if (action.type == ActionType::goto_page && action.page < page_map.size()) action.page = page_map[action.page];
  });
}

void reflow_profile(Profile& profile, std::size_t cells) {
  std::vector<Page> pages;
  std::vector<std::uint8_t> page_map;
  for (const Page& old_page : profile.pages) {
    // Each old page maps to the first page cut from it, so a jump lands where that page's first
    // tiles now stand. The value fits a byte because reflow checked the count first.
    page_map.push_back(static_cast<std::uint8_t>(pages.size()));
    const std::size_t used = used_length(old_page);
    std::size_t start = 0;
    // do/while so an old page with no used tiles still yields one page. With cells=4, used=6 gives
    // chunks [0,4) and [4,6), each padded to 4.
    do {
      const std::size_t end = std::min(used, start + cells);
      Page page(old_page.begin() + static_cast<std::ptrdiff_t>(start), old_page.begin() + static_cast<std::ptrdiff_t>(end));
      // Shorter chunks are padded with default-constructed tiles, and longer old pages lose only
      // their trailing empty tiles.
      page.resize(cells);
      pages.push_back(std::move(page));
      start = end;
    } while (start < used);
  }
  profile.pages = std::move(pages);
  for (Page& page : profile.pages) {
    for (TileSpec& tile : page) retarget(tile, page_map);
  }
}

}  // namespace

bool is_empty_tile(const TileSpec& tile) {
  return tile.label.empty() && tile.icon.empty() && !tile.live && tile.when.empty() && tile.bg == default_tile_bg &&
         tile.tap.type == ActionType::none && tile.hold.type == ActionType::none;
}

std::size_t used_length(const Page& page) {
  const auto last = std::find_if(page.rbegin(), page.rend(), [](const TileSpec& tile) { return !is_empty_tile(tile); });
  // The distance from rend to the found tile counts the tiles up to and including it. A page of
  // only empty tiles gives 0.
  return static_cast<std::size_t>(page.rend() - last);
}

Status reflow(std::vector<Profile>& profiles, int cols, int rows) {
  // Checked before the multiplication, so zero or negative sizes never turn into a huge unsigned
  // count.
  if (cols < 1 || rows < 1) return fail("a {}x{} grid has no slots", cols, rows);
  const auto cells = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  for (const Profile& profile : profiles) {
    // All profiles are checked before any is changed; this is what makes a failure leave the list
    // untouched.
    if (const auto count = new_page_count(profile, cells); count > max_pages) {
      return fail("profile {} would need {} pages at {}x{} (the card holds 255)", profile.name, count, cols, rows);
    }
  }
  for (Profile& profile : profiles) reflow_profile(profile, cells);
  return {};
}

}  // namespace korrimand
