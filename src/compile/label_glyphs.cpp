/*
 * Walks every profile's pages and tiles, asks the font whether each label (the tile's own, then
 * each alternate's) has every character, and collects the misses with positions counted from 1;
 * describe turns one miss into a warning line.
 */
#include "compile/label_glyphs.h"

#include <fmt/format.h>

#include "render/font.h"

namespace korrimand {

std::vector<LabelWithoutGlyphs> labels_without_glyphs(const std::vector<Profile>& profiles) {
  std::vector<LabelWithoutGlyphs> found;
  for (const auto& profile : profiles) {
    for (std::size_t page = 0; page < profile.pages.size(); ++page) {
      for (std::size_t tile = 0; tile < profile.pages[page].size(); ++tile) {
        const auto& spec = profile.pages[page][tile];
        // The tile's own label goes in first, with no alternate number, so it precedes its
        // alternates' entries; page and tile shift from 0-based to 1-based here.
        if (!font_has_every_character(spec.label)) found.push_back({profile.name, page + 1, tile + 1, {}, spec.label});
        for (std::size_t alternate = 0; alternate < spec.when.size(); ++alternate) {
          const auto& label = spec.when[alternate].label;
          // An alternate without a label of its own is skipped, since it adds no text to check.
          if (label && !font_has_every_character(*label)) {
            found.push_back({profile.name, page + 1, tile + 1, alternate + 1, *label});
          }
        }
      }
    }
  }
  return found;
}

std::string describe(const LabelWithoutGlyphs& found) {
  const auto alternate = found.alternate ? fmt::format(" alternate {}", *found.alternate) : std::string();
  return fmt::format(R"(profile {} page {} tile {}{}: the deck's font lacks characters of "{}" - they show as "?")",
                     found.profile, found.page, found.tile, alternate, found.label);
}

}  // namespace korrimand
