/*
 * Filters fallback font files by their first twelve bytes, builds the glyph range tables the atlas
 * loads with, and merges the carried control font into the atlas. Both range tables are built on
 * the first call and kept in function statics, so the pointers handed to ImGui stay valid.
 * studio_glyph_ranges reads the current ImGui context's font atlas, so a context must exist at its
 * first call.
 */
#include "studio/ui_font.h"

#include "platform/files.h"


namespace korrimand::studio {
namespace {

constexpr std::size_t signature_length = 12;

// Reads four bytes from at as one big-endian number; has_font_signature has already checked that
// they are there.
std::uint32_t big_endian_at(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < 4; ++index) value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
  return value;
}

std::string file_head(const std::filesystem::path& path) {
  // A file that cannot be read gives an empty head, which fails the signature test.
  return platform::read_file_start(path, signature_length).value_or(std::string());
}

}  // namespace

bool has_font_signature(std::string_view head) {
  if (head.size() < signature_length) return false;
  const auto tag = head.substr(0, 4);
  // In a collection, bytes 8 to 11 hold its font count, which must be at least one.
  if (tag == "ttcf") return big_endian_at(head, 8) >= 1;
  return tag == "OTTO" || big_endian_at(head, 0) == 0x00010000;
}

std::vector<std::filesystem::path> usable_fallback_fonts(const std::vector<std::filesystem::path>& candidates) {
  std::vector<std::filesystem::path> usable;
  for (const auto& candidate : candidates) {
    if (has_font_signature(file_head(candidate))) usable.push_back(candidate);
  }
  return usable;
}

const ImWchar* studio_glyph_ranges() {
  static const ImVector<ImWchar> ranges = [] {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesJapanese());
    builder.AddText(control_glyphs.data(), control_glyphs.data() + control_glyphs.size());
    ImVector<ImWchar> built;
    builder.BuildRanges(&built);
    return built;
  }();
  return ranges.Data;
}

const ImWchar* control_glyph_ranges() {
  static const ImVector<ImWchar> ranges = [] {
    ImFontGlyphRangesBuilder builder;
    builder.AddText(control_glyphs.data(), control_glyphs.data() + control_glyphs.size());
    ImVector<ImWchar> built;
    builder.BuildRanges(&built);
    return built;
  }();
  return ranges.Data;
}

void merge_carried_control_glyphs(ImFontAtlas& atlas, float size) {
  const std::string_view font = assets::control_font_ttf();
  ImFontConfig carried;
  carried.MergeMode = true;
  carried.FontDataOwnedByAtlas = false;  // the program's own bytes, never freed
  // ImGui takes the bytes as writable but only reads them.
  atlas.AddFontFromMemoryTTF(const_cast<char*>(font.data()), static_cast<int>(font.size()), size, &carried,
                             control_glyph_ranges());
}

}  // namespace korrimand::studio
