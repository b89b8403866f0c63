// Captions drawn with the system's fonts, by whichever backend this build has: ink where the text
// is, in grey levels only, inside the margins, centred, and a long text wrapped smaller than a
// short one.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/text_icon.h"

namespace korrimand::platform {
namespace {

constexpr std::array<int, 9> caption_test_heights = {40, 34, 29, 25, 21, 18, 15, 12, 9};

struct InkBox {
  int left = 1 << 30;
  int top = 1 << 30;
  int right = -1;
  int bottom = -1;
  int pixels = 0;
};

InkBox ink_of(const CaptionPixels& caption) {
  InkBox box;
  for (int y = 0; y < caption.height; ++y) {
    for (int x = 0; x < caption.width; ++x) {
      const auto* pixel = &caption.rgb[(static_cast<std::size_t>(y) * caption.width + x) * 3];
      if (std::max({pixel[0], pixel[1], pixel[2]}) < 96) continue;
      ++box.pixels;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST(Caption, AShortWordIsDrawnLargeAndCentred) {
  auto caption = draw_caption("Hi", 80, 64, caption_test_heights, 3);
  ASSERT_TRUE(caption) << caption.error().render();
  ASSERT_EQ(caption->rgb.size(), 80u * 64u * 3u);
  const auto ink = ink_of(*caption);
  ASSERT_GT(ink.pixels, 0);
  EXPECT_GT(ink.bottom - ink.top, 16) << "the largest height that fits";
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 40, 4);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 32, 8);
  for (std::size_t at = 0; at < caption->rgb.size(); at += 3) {
    ASSERT_EQ(caption->rgb[at], caption->rgb[at + 1]) << "grey levels, no colour fringes";
    ASSERT_EQ(caption->rgb[at + 1], caption->rgb[at + 2]);
  }
}

TEST(Caption, ALongTextWrapsSmallerInsideTheMargins) {
  auto short_caption = draw_caption("Hi", 80, 64, caption_test_heights, 3);
  auto long_caption = draw_caption("the quick brown fox jumps", 80, 64, caption_test_heights, 3);
  ASSERT_TRUE(short_caption && long_caption);
  const auto ink = ink_of(*long_caption);
  ASSERT_GT(ink.pixels, 0);
  EXPECT_GE(ink.left, 3);
  EXPECT_LE(ink.right, 80 - 4);
  EXPECT_GE(ink.top, 3);
  EXPECT_LE(ink.bottom, 64 - 4);
  EXPECT_GT(ink.right - ink.left, 40) << "the lines run across the box";
  // "Hi" alone stands taller than any one line of the wrapped text: the text took a smaller font.
  const auto short_ink = ink_of(*short_caption);
  EXPECT_GT(short_ink.bottom - short_ink.top, (ink.bottom - ink.top) / 2);
}

}  // namespace
}  // namespace korrimand::platform
