/*
 * Tests the live-face colours: the five-colour palette with the accent first, its RGB565 values
 * with an optional midtone lift, which colour becomes the accent, the accent light values in each
 * blink phase, and whole-number blending.
 */
#include "render/live_colours.h"

#include <gtest/gtest.h>

#include "render/raw.h"

namespace korrimand {
namespace {

TEST(LiveColours, PaletteHasTheAccentFirst) {
  const Rgb accent{0x0B, 0x4A, 0x44};
  // Only the first entry follows the accent; the other four are fixed.
  EXPECT_EQ(palette_with_accent(accent),
            (std::array<Rgb, 5>{accent, Rgb{0x00, 0xF4, 0xB0}, Rgb{0xF8, 0xA4, 0x00}, Rgb{0x00, 0x9F, 0xFF},
                                Rgb{0x60, 0x60, 0x60}}));
  // Unlifted: plain RGB565 of each colour.
  EXPECT_EQ(palette_values(live_colour::slate, 0),
            (std::array<std::uint16_t, 5>{0x2967, 0x07B6, 0xFD20, 0x04FF, 0x630C}));
  // Lifted: every colour goes through the midtone lift before packing, black and white stay.
  const auto lifted = palette_values(Rgb{0x80, 0x80, 0x80}, 100);
  // A mid grey of 0x80 lifted at 100 becomes 191 in every channel before packing.
  EXPECT_EQ(lifted[0], pack_rgb565(Rgb{191, 191, 191}));
  EXPECT_EQ(lifted[4], pack_rgb565(lift_midtones(Rgb{0x60, 0x60, 0x60}, 100)));
  EXPECT_NE(lifted[4], 0x630C);
  EXPECT_EQ(palette_values(Rgb{0, 0, 0}, 100)[0], 0);
  EXPECT_EQ(palette_values(Rgb{255, 255, 255}, 100)[0], 0xFFFF);
}

TEST(LiveColours, AccentColourRule) {
  const Rgb screen{0x11, 0x22, 0x33};
  const Rgb application{0xAA, 0x10, 0x20};
  const struct {
    std::optional<Rgb> screen;
    std::optional<Rgb> application;
    Rgb accent;
  } cases[] = {
      {screen, application, screen},
      {screen, std::nullopt, screen},
      {std::nullopt, application, application},
      {std::nullopt, std::nullopt, live_colour::slate},
  };
  // The screen colour wins whenever it is present; the application colour is used only without it,
  // and slate when neither is given.
  for (const auto& c : cases) {
    const Rgb got = accent_colour(c.screen, c.application);
    EXPECT_EQ(got, c.accent) << c.screen.has_value() << c.application.has_value();
  }
}

TEST(LiveColours, AccentLightValues) {
  // #00F4B0 packs as (0 << 11) | (244 >> 2 = 61) << 5 | (176 >> 3 = 22) = 0x07B6.
  constexpr std::uint16_t green = 0x07B6;  // #00F4B0
  constexpr std::uint16_t amber = 0xFD20;  // #F8A400
  const struct {
    AccentLight light;
    bool phase;
    std::uint16_t value;
  } cases[] = {
      {AccentLight::none, false, 0},           {AccentLight::none, true, 0},
      {AccentLight::green, false, green},      {AccentLight::green, true, green},
      {AccentLight::amber, false, amber},      {AccentLight::amber, true, amber},
      {AccentLight::blinking_green, false, 0}, {AccentLight::blinking_green, true, green},
      {AccentLight::blinking_amber, false, 0}, {AccentLight::blinking_amber, true, amber},
  };
  // Steady lights give the same value in both phases; blinking ones are 0 when phase is false and
  // the colour when it is true.
  for (const auto& c : cases) {
    EXPECT_EQ(accent_light_value(c.light, c.phase), c.value) << static_cast<int>(c.light) << " " << c.phase;
  }
}

TEST(LiveColours, BlendsInWholeNumbers) {
  // 45 % of the way from slate to ok, each part truncated: blue 56*55/100 + 130*45/100 = 30 + 58.
  EXPECT_EQ(blend_towards(live_colour::slate, live_colour::ok, 45), (Rgb{62, 114, 88}));
  EXPECT_EQ(blend_towards(Rgb{10, 20, 30}, Rgb{255, 255, 255}, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(blend_towards(Rgb{10, 20, 30}, Rgb{255, 255, 255}, 100), (Rgb{255, 255, 255}));
  // Going 70 % toward black keeps 30 % of each channel, truncated: 100 gives 30, 101 gives 30
  // (30.3) and 255 gives 76 (76.5).
  EXPECT_EQ(blend_towards(Rgb{100, 101, 255}, Rgb{0, 0, 0}, 70), (Rgb{30, 30, 76}));
}

}  // namespace
}  // namespace korrimand
