#pragma once
// Labels the panel cannot draw as written: every character its 5x7 font lacks shows as "?". The
// compiler draws them anyway; the command line warns about them before a sync, as Studio does
// beside the label.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "profile/profile.h"

namespace korrimand {

/// One label holding characters the font lacks; page, tile and alternate count from 1.
struct LabelWithoutGlyphs {
  std::string profile{};
  std::size_t page = 0;
  std::size_t tile = 0;
  std::optional<std::size_t> alternate{};  ///< the label is this alternate's, not the tile's own
  std::string label{};

  bool operator==(const LabelWithoutGlyphs&) const = default;
};

/// Every such label of the profiles, in their order, page by page and tile by tile, each tile's own
/// label before its alternates'.
[[nodiscard]] std::vector<LabelWithoutGlyphs> labels_without_glyphs(const std::vector<Profile>& profiles);

/// The warning for one label, naming its profile, page, tile and the label itself.
[[nodiscard]] std::string describe(const LabelWithoutGlyphs& found);

}  // namespace korrimand
