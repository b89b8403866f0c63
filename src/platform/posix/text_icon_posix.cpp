#include "platform/text_icon.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace korrimand::platform {
namespace {

using Scalars = std::vector<char32_t>;

Scalars scalars_of(std::string_view text) {
  Scalars scalars;
  for (std::size_t at = 0; at < text.size();) {
    const auto character = decode_utf8(text, at);
    scalars.push_back(character.valid ? character.scalar : U'\uFFFD');
    at += character.length;
  }
  return scalars;
}

// A font file as fontconfig names it: the file and the face inside a collection.
struct FontFile {
  std::string path;
  int index = 0;
  bool operator==(const FontFile&) const = default;
};

std::optional<FontFile> font_file_of(FcPattern* font) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FontFile found{reinterpret_cast<const char*>(file), 0};
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
  return found;
}

// Only outline fonts: a bitmap font (a colour emoji font's) has no glyphs at the caption's sizes.
bool font_has(FcPattern* font, char32_t scalar) {
  FcCharSet* characters = nullptr;
  FcBool scalable = FcFalse;
  return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable == FcTrue &&
         FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch &&
         FcCharSetHasChar(characters, scalar) == FcTrue;
}

// For each scalar, the font that draws it: the first of the desktop's sans fonts, in fontconfig's
// order of preference, that has it, as a desktop's text layout falls back; the first font draws
// what no font has (as its empty box). One font rarely has every character of a mixed label (Latin,
// CJK, symbols), and the one font that has the most may lack the CJK ones.
Result<std::vector<FontFile>> fonts_for(const Scalars& scalars) {
  if (FcInit() == FcFalse) return fail("fontconfig did not start");
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (pattern == nullptr) return fail("fontconfig cannot describe a sans face");
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (sorted == nullptr || sorted->nfont == 0) {
    if (sorted != nullptr) FcFontSetDestroy(sorted);
    return fail("fontconfig knows no font");
  }
  std::vector<FontFile> chosen;
  std::optional<FontFile> first;
  for (int at = 0; at < sorted->nfont && !first; ++at) first = font_file_of(sorted->fonts[at]);
  for (const char32_t scalar : scalars) {
    std::optional<FontFile> font;
    for (int at = 0; at < sorted->nfont && !font; ++at) {
      if (font_has(sorted->fonts[at], scalar)) font = font_file_of(sorted->fonts[at]);
    }
    chosen.push_back(font.value_or(first.value_or(FontFile{})));
  }
  FcFontSetDestroy(sorted);
  if (!first) return fail("fontconfig's fonts name no file");
  return chosen;
}

// The faces a caption draws with, opened once each, and which one draws each of its scalars.
class CaptionFaces {
 public:
  CaptionFaces() = default;
  CaptionFaces(const CaptionFaces&) = delete;
  CaptionFaces& operator=(const CaptionFaces&) = delete;
  ~CaptionFaces() {
    for (FT_Face face : faces_) FT_Done_Face(face);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  Status open(const Scalars& scalars, const std::vector<FontFile>& files) {
    if (FT_Init_FreeType(&library_) != 0) return fail("FreeType did not start");
    for (std::size_t at = 0; at < scalars.size(); ++at) {
      const auto known = std::ranges::find(files_, files[at]);
      if (known != files_.end()) {
        face_of_[scalars[at]] = faces_[static_cast<std::size_t>(known - files_.begin())];
        continue;
      }
      FT_Face face = nullptr;
      if (FT_New_Face(library_, files[at].path.c_str(), files[at].index, &face) != 0) {
        return fail("{} does not load", files[at].path);
      }
      files_.push_back(files[at]);
      faces_.push_back(face);
      face_of_[scalars[at]] = face;
    }
    return {};
  }

  [[nodiscard]] FT_Face face_of(char32_t scalar) const { return face_of_.at(scalar); }
  [[nodiscard]] const std::vector<FT_Face>& faces() const { return faces_; }

 private:
  FT_Library library_ = nullptr;
  std::vector<FontFile> files_;
  std::vector<FT_Face> faces_;
  std::map<char32_t, FT_Face> face_of_;
};

int advance_of(const CaptionFaces& faces, char32_t scalar) {
  const FT_Face face = faces.face_of(scalar);
  if (FT_Load_Char(face, scalar, FT_LOAD_DEFAULT) != 0) return 0;
  return static_cast<int>(face->glyph->advance.x >> 6);
}

// Lines of whole words, each as wide as the box allows; a word wider than the box stands alone and
// overflows, as a word-breaking text layout leaves it.
struct Line {
  Scalars text;
  int width = 0;
};

std::vector<Line> wrap_words(const CaptionFaces& faces, const Scalars& scalars, int box_width) {
  std::vector<Scalars> words(1);
  for (const char32_t scalar : scalars) {
    if (scalar == U' ' || scalar == U'\n') {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back().push_back(scalar);
    }
  }
  if (words.back().empty()) words.pop_back();
  const int space = advance_of(faces, U' ');
  std::vector<Line> lines;
  for (const auto& word : words) {
    int width = 0;
    for (const char32_t scalar : word) width += advance_of(faces, scalar);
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

void draw_glyphs(const CaptionFaces& faces, const Line& line, int x, int baseline, CaptionPixels& picture) {
  for (const char32_t scalar : line.text) {
    const FT_Face face = faces.face_of(scalar);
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
  auto scalars = scalars_of(text);
  scalars.push_back(U' ');  // the gap between words, which wrapping measures
  auto files = fonts_for(scalars);
  if (!files) return std::unexpected(wrap(files.error(), "no font for the caption"));
  CaptionFaces faces;
  if (auto opened = faces.open(scalars, *files); !opened) {
    return std::unexpected(wrap(opened.error(), "no font for the caption"));
  }
  scalars.pop_back();
  const int box_width = width - 2 * margin;
  const int box_height = height - 2 * margin;
  std::vector<Line> lines;
  int line_height = 0;
  int ascender = 0;
  bool sized = false;
  for (std::size_t at = 0; at < font_heights.size(); ++at) {
    // The height is the whole cell, ascender to descender, as a GDI font height asks for it; a line
    // holds the tallest of the faces it draws with.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, font_heights[at] * 64, 0, 0};
    int descender = 0;
    ascender = 0;
    sized = true;
    for (const FT_Face face : faces.faces()) {
      if (FT_Request_Size(face, &request) != 0) sized = false;
      ascender = std::max(ascender, static_cast<int>(face->size->metrics.ascender >> 6));
      descender = std::min(descender, static_cast<int>(face->size->metrics.descender >> 6));
    }
    if (!sized) continue;
    line_height = ascender - descender;
    lines = wrap_words(faces, scalars, box_width);
    const int widest = lines.empty() ? 0 : std::ranges::max(lines, {}, &Line::width).width;
    const bool fits = widest <= box_width && static_cast<int>(lines.size()) * line_height <= box_height;
    if (fits) break;
  }
  if (!sized) return fail("no font for the caption");
  CaptionPixels picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0)};
  int top = margin + (box_height - static_cast<int>(lines.size()) * line_height) / 2;
  for (const auto& line : lines) {
    draw_glyphs(faces, line, margin + (box_width - line.width) / 2, top + ascender, picture);
    top += line_height;
  }
  return picture;
}

}  // namespace korrimand::platform
