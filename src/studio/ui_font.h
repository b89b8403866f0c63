#pragma once
// The fallback font that lets labels in Japanese and other scripts render: the first candidate
// file that reads and starts like a font. And the font Studio carries for the glyphs of its own
// controls, which no system font may be missing.

#include <filesystem>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace korrimand::studio {

/// True for at least 12 bytes starting with a font signature: a "ttcf" collection that declares at
/// least one font, the TrueType version 0x00010000, or "OTTO".
[[nodiscard]] bool has_font_signature(std::string_view head);

/// The candidates whose first bytes carry a font signature, in their order: merged in turn, each
/// adds the glyphs the ones before it lack.
[[nodiscard]] std::vector<std::filesystem::path> usable_fallback_fonts(const std::vector<std::filesystem::path>& candidates);

/// The characters Studio draws its own controls with, beyond ASCII (UTF-8): the status glyphs, the
/// delete button's minus, the close cross, arrows, the ellipsis and the menu pointer, the update
/// dialog's bullet and check dot, and the link arrow of "About".
inline constexpr std::string_view control_glyphs =
    "\u25AB\u25AA\u00D7\u2212\u2014\u2026\u2190\u2192\u25B8\u2022\u25CF\u2197";

/// ImGui's default ranges, the Japanese ones and the control glyphs; lives as long as the program.
[[nodiscard]] const ImWchar* studio_glyph_ranges();

/// The control glyphs alone, for the carried font; lives as long as the program.
[[nodiscard]] const ImWchar* control_glyph_ranges();

/// Merges the carried font's control glyphs into the atlas's last font, adding only those the
/// fonts before it lack: on Wine, or a Windows stripped of its fonts, they would show as "?".
void merge_carried_control_glyphs(ImFontAtlas& atlas, float size);

}  // namespace korrimand::studio

namespace korrimand::assets {

/// DejaVu Sans (Debian's fonts-dejavu-core), which Studio carries for its control glyphs.
[[nodiscard]] std::string_view control_font_ttf();

}  // namespace korrimand::assets
