#pragma once
// The fallback font that lets labels in Japanese and other scripts render: the first candidate
// file that reads and starts like a font.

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

/// ImGui's default ranges, the Japanese ones and the status glyphs; lives as long as the program.
[[nodiscard]] const ImWchar* studio_glyph_ranges();

}  // namespace korrimand::studio
