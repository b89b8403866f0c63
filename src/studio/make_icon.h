#pragma once
// "make icon": a label the panel's ASCII font cannot show, drawn with the system's fonts into a PNG
// beside the profiles, which the tile then shows instead of the label.

#include <array>
#include <string>
#include <string_view>

#include "base/error.h"
#include "picture/image.h"
#include "platform/text_icon.h"
#include "profile/profile_rules.h"
#include "studio/stage_edits.h"
#include "studio/studio_app.h"

namespace korrimand::studio {

/// The font heights tried, largest first.
inline constexpr std::array<int, 9> caption_font_heights = {40, 34, 29, 25, 21, 18, 15, 12, 9};
/// Pixels kept free on every side of the caption.
inline constexpr int caption_margin = 3;

/// "icons/text-{:016x}.png": the 64-bit FNV-1a hash of the label's bytes followed by the colour's
/// red, green and blue, so the same label in the same colour always makes the same file.
[[nodiscard]] std::string caption_file_name(std::string_view label, Rgb colour);

/// The caption in `colour`, each pixel as opaque as the brightest of its channels.
[[nodiscard]] Image tint_caption(const platform::CaptionPixels& caption, Rgb colour);

/// Draws the tile's trimmed label in the colour its face gives label text, the size of the grid's
/// slot, writes the PNG under the profiles folder and returns the name the tile stores.
[[nodiscard]] Result<std::string> write_caption_icon(const TileSpec& tile, const std::filesystem::path& profiles_folder,
                                                     GridRaw grid, std::size_t slot);

/// The inspector's button: the picture made, the tile pointed at it and its label emptied, as one
/// undo step; a failure is the status "make icon failed: {}".
void make_icon_from_label(StudioApp& app, TileSlot slot);

}  // namespace korrimand::studio
