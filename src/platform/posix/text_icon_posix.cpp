#include "platform/text_icon.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace korrimand::platform {
namespace {

using Scalars = std::vector<char32_t>;

struct FreeTypeLibrary {
  FT_Library library = nullptr;
  ~FreeTypeLibrary() {
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

struct FreeTypeFace {
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

Scalars scalars_of(std::string_view text) {
  Scalars scalars;
  for (std::size_t at = 0; at < text.size();) {
    const auto character = decode_utf8(text, at);
    scalars.push_back(character.valid ? character.scalar : U'\uFFFD');
    at += character.length;
  }
  return scalars;
}

// The default sans face that covers the caption's characters, as fontconfig would pick it for any
// program on this desktop.
struct FontFile {
  std::string path;
  int index = 0;
};

Result<FontFile> default_face_for(const Scalars& scalars) {
  if (FcInit() == FcFalse) return fail("fontconfig did not start");
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (pattern == nullptr) return fail("fontconfig cannot describe a sans face");
  FcCharSet* characters = FcCharSetCreate();
  for (const char32_t scalar : scalars) {
    if (scalar > U' ') FcCharSetAddChar(characters, scalar);
  }
  FcPatternAddCharSet(pattern, FC_CHARSET, characters);
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcCharSetDestroy(characters);
  FcPatternDestroy(pattern);
  if (match == nullptr) return fail("fontconfig knows no font");
  FcChar8* file = nullptr;
  int index = 0;
  FontFile found;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) found.path = reinterpret_cast<const char*>(file);
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
  FcPatternDestroy(match);
  if (found.path.empty()) return fail("fontconfig's match names no file");
  return found;
}

int advance_of(FT_Face face, char32_t scalar) {
  if (FT_Load_Char(face, scalar, FT_LOAD_DEFAULT) != 0) return 0;
  return static_cast<int>(face->glyph->advance.x >> 6);
}

// Lines of whole words, each as wide as the box allows; a word wider than the box stands alone and
// overflows, as a word-breaking text layout leaves it.
struct Line {
  Scalars text;
  int width = 0;
};

std::vector<Line> wrap_words(FT_Face face, const Scalars& scalars, int box_width) {
  std::vector<Scalars> words(1);
  for (const char32_t scalar : scalars) {
    if (scalar == U' ' || scalar == U'\n') {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back().push_back(scalar);
    }
  }
  if (words.back().empty()) words.pop_back();
  const int space = advance_of(face, U' ');
  std::vector<Line> lines;
  for (const auto& word : words) {
    int width = 0;
    for (const char32_t scalar : word) width += advance_of(face, scalar);
    if (!lines.empty() && lines.back().width + space + width <= box_width) {
      lines.back().text.push_back(U' ');
      lines.back().text.insert(lines.back().text.end(), word.begin(), word.end());
      lines.back().width += space + width;
    } else {
      lines.push_back(Line{word, width});
    }
  }
  return lines;
}

void draw_glyphs(FT_Face face, const Line& line, int x, int baseline, CaptionPixels& picture) {
  for (const char32_t scalar : line.text) {
    if (FT_Load_Char(face, scalar, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
      if (y < 0 || y >= picture.height) continue;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int px = x + glyph->bitmap_left + static_cast<int>(column);
        if (px < 0 || px >= picture.width) continue;
        const auto level = bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + column];
        auto* pixel = &picture.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                    static_cast<std::size_t>(px)) * 3];
        for (int channel = 0; channel < 3; ++channel) pixel[channel] = std::max(pixel[channel], level);
      }
    }
    x += static_cast<int>(glyph->advance.x >> 6);
  }
}

}  // namespace

Result<CaptionPixels> draw_caption(std::string_view text, int width, int height, std::span<const int> font_heights,
                                   int margin) {
  if (width <= 0 || height <= 0) return fail("no bitmap for the caption");
  const auto scalars = scalars_of(text);
  auto file = default_face_for(scalars);
  if (!file) return std::unexpected(wrap(file.error(), "no font for the caption"));
  FreeTypeLibrary library;
  if (FT_Init_FreeType(&library.library) != 0) return fail("no font for the caption");
  FreeTypeFace face;
  if (FT_New_Face(library.library, file->path.c_str(), file->index, &face.face) != 0) {
    return fail("no font for the caption: {} does not load", file->path);
  }
  const int box_width = width - 2 * margin;
  const int box_height = height - 2 * margin;
  std::vector<Line> lines;
  int line_height = 0;
  int ascender = 0;
  bool sized = false;
  for (std::size_t at = 0; at < font_heights.size(); ++at) {
    // The height is the whole cell, ascender to descender, as a GDI font height asks for it.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, font_heights[at] * 64, 0, 0};
    if (FT_Request_Size(face.face, &request) != 0) continue;
    sized = true;
    ascender = static_cast<int>(face.face->size->metrics.ascender >> 6);
    line_height = ascender - static_cast<int>(face.face->size->metrics.descender >> 6);
    lines = wrap_words(face.face, scalars, box_width);
    const int widest = lines.empty() ? 0 : std::ranges::max(lines, {}, &Line::width).width;
    const bool fits = widest <= box_width && static_cast<int>(lines.size()) * line_height <= box_height;
    if (fits) break;
  }
  if (!sized) return fail("no font for the caption");
  CaptionPixels picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0)};
  int top = margin + (box_height - static_cast<int>(lines.size()) * line_height) / 2;
  for (const auto& line : lines) {
    draw_glyphs(face.face, line, margin + (box_width - line.width) / 2, top + ascender, picture);
    top += line_height;
  }
  return picture;
}

}  // namespace korrimand::platform
