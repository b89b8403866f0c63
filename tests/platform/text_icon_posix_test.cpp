// Captions on Linux take each character from a font that has it: a mixed label's CJK character
// comes from a CJK font although fontconfig prefers a Latin font for the label as a whole.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <array>

#include "platform/text_icon.h"

namespace korrimand::platform {
namespace {

constexpr std::array<int, 9> fallback_caption_heights = {40, 34, 29, 25, 21, 18, 15, 12, 9};

bool some_font_has(char32_t scalar) {
  if (FcInit() == FcFalse) return false;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* characters = FcCharSetCreate();
  FcCharSetAddChar(characters, scalar);
  FcPatternAddCharSet(pattern, FC_CHARSET, characters);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts != nullptr && fonts->nfont > 0;
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(characters);
  FcPatternDestroy(pattern);
  return found;
}

TEST(CaptionPosix, EachCharacterIsDrawnFromAFontThatHasIt) {
  if (!some_font_has(U'\u65E5')) GTEST_SKIP() << "no CJK font installed (fonts-noto-cjk)";
  // U+0378 is no character at all: every font draws its empty box for it. Were 日 taken from the
  // font chosen for "A" (which lacks it), the two captions would be the same picture.
  auto mixed = draw_caption("A\u65E5\U0001F600", 120, 64, fallback_caption_heights, 3);
  auto boxed = draw_caption("A\u0378\U0001F600", 120, 64, fallback_caption_heights, 3);
  ASSERT_TRUE(mixed) << mixed.error().render();
  ASSERT_TRUE(boxed) << boxed.error().render();
  EXPECT_NE(mixed->rgb, boxed->rgb) << "日 came out as the empty box";
}

}  // namespace
}  // namespace korrimand::platform
