// The display's scale as Studio's window follows it: DPI to scale, to the font and to the window.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/gui_scale.h"
#include "studio/display_scale.h"
#include "support/scoped_variable.h"

namespace korrimand::platform {
namespace {

// Each case runs one DPI through scale_of_dpi and feeds that single scale to the font and to both
// window sides, so a wrong scale fails all four checks together. With 120 DPI the scale is 1.25,
// the font is 13 * 1.25 = 16.25, and the window is 1340 * 1.25 = 1675 by 820 * 1.25 = 1025. A DPI
// of zero or below gives 1. A DPI of 24 gives 0.5 rather than 0.25, and 960 gives 4 rather than
// 10, so the scale is held between those bounds.
TEST(GuiScale, TheDisplaysDpiGivesTheFontAndTheWindow) {
  struct Case {
    int dpi;
    float scale;
    float font_size;
    int width;
    int height;
  };
  // Studio's window is 1340 x 820 at 96 DPI.
  for (const auto& the_case : {Case{96, 1, 13, 1340, 820}, Case{120, 1.25F, 16.25F, 1675, 1025},
                               Case{144, 1.5F, 19.5F, 2010, 1230}, Case{192, 2, 26, 2680, 1640},
                               Case{0, 1, 13, 1340, 820}, Case{-5, 1, 13, 1340, 820},
                               Case{24, 0.5F, 6.5F, 670, 410}, Case{960, 4, 52, 5360, 3280}}) {
    // The loop body is the same for every case, so the trace tags any failure with the DPI that
    // caused it.
    SCOPED_TRACE(testing::Message() << the_case.dpi << " DPI");
    const float scale = scale_of_dpi(the_case.dpi);
    // Exact float equality holds here because every expected scale, size and product is a sum of
    // powers of two that a float stores exactly.
    EXPECT_EQ(scale, the_case.scale);
    EXPECT_EQ(studio::studio_font_size(scale), the_case.font_size);
    EXPECT_EQ(scaled_pixels(1340, scale), the_case.width);
    EXPECT_EQ(scaled_pixels(820, scale), the_case.height);
  }
}

TEST(GuiScale, AScaleIsANumberWithinItsBounds) {
  struct Case {
    const char* text;
    std::optional<float> scale;
  };
  for (const auto& [text, scale] : {Case{"1.5", 1.5F}, Case{"2", 2.0F}, Case{"0.5", 0.5F}, Case{"4", 4.0F},
                                    Case{"0.4", std::nullopt}, Case{"4.5", std::nullopt}, Case{"0", std::nullopt},
                                    Case{"-1", std::nullopt}, Case{"1.5x", std::nullopt}, Case{" 1.5", std::nullopt},
                                    Case{"", std::nullopt}, Case{"nan", std::nullopt}, Case{"big", std::nullopt}}) {
    // Only the whole text as a number from 0.5 to 4 parses. A trailing "x", a leading space, empty
    // text and "nan" are refused like the out-of-range 0.4 and 4.5.
    EXPECT_EQ(parse_scale(text), scale) << '"' << text << '"';
  }
}

TEST(GuiScale, KorrimandScaleOverridesTheDisplay) {
  {
    // Each variable holds only inside its braces, so the second block does not see "1.75".
    test::ScopedVariable forced("KORRIMAND_SCALE", "1.75");
    // A readable override wins whatever the display scale is, whether 1 or 2.5.
    EXPECT_EQ(chosen_scale(1), 1.75F);
    EXPECT_EQ(chosen_scale(2.5F), 1.75F);
  }
  {
    test::ScopedVariable unreadable("KORRIMAND_SCALE", "large");
    // An unreadable override is ignored and the display's own scale is used, still bounded: 9
    // comes down to largest_scale, and 0 becomes 1, as a DPI of zero does, not the lower bound
    // 0.5.
    EXPECT_EQ(chosen_scale(1.5F), 1.5F);
    EXPECT_EQ(chosen_scale(9), largest_scale);
    EXPECT_EQ(chosen_scale(0), 1);
  }
}

}  // namespace
}  // namespace korrimand::platform
