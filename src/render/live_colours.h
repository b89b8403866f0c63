#pragma once
// The colours of everything the daemon paints at run time (live faces, the dial), the palette the
// deck draws its strip in, the strip's accent, and the tile accent lights. Pure functions.

#include <array>
#include <cstdint>
#include <optional>

#include "profile/profile_rules.h"

namespace korrimand::live_colour {

inline constexpr Rgb text{0xEC, 0xF0, 0xF8};   ///< main face text
inline constexpr Rgb dim{0x96, 0x9E, 0xB0};    ///< labels, secondary text, idle "--"
inline constexpr Rgb ok{0x5A, 0xC8, 0x82};     ///< bars below their warning level
inline constexpr Rgb warn{0xFF, 0xAA, 0x3C};   ///< finished timers, "NOW", warnings, unknown widgets
inline constexpr Rgb blue{0x78, 0xAA, 0xFF};   ///< a running timer's bar
inline constexpr Rgb slate{0x28, 0x2C, 0x38};  ///< the empty part of bars; the accent by default
inline constexpr Rgb track{0x34, 0x3A, 0x4A};  ///< sparkline base line, empty part of the arc
inline constexpr Rgb green{0x00, 0xF4, 0xB0};  ///< the palette's second colour, a tile's green light
inline constexpr Rgb amber{0xF8, 0xA4, 0x00};  ///< the palette's third colour, a tile's amber light

}  // namespace korrimand::live_colour

namespace korrimand {

inline constexpr std::size_t palette_size = 5;

/// The built-in palette with `accent` in place of its first colour (slate).
[[nodiscard]] std::array<Rgb, palette_size> palette_with_accent(Rgb accent);

/// The five RGB565 values of the PALETTE frame for `accent`, each lifted by `lift` (0-100) first.
[[nodiscard]] std::array<std::uint16_t, palette_size> palette_values(Rgb accent, int lift);

/// The strip's accent: the profile's own screen colour when it gives one, else the colour of the
/// application in front when one is known, else slate.
[[nodiscard]] Rgb accent_colour(std::optional<Rgb> screen_colour, std::optional<Rgb> application_colour);

/// The light along a tile's bottom edge; a blinking light is on only in the blink phase.
enum class AccentLight { none, green, amber, blinking_green, blinking_amber };

/// The value of the TILE ACCENT frame: green or amber as RGB565 (unlifted), 0 for no light.
[[nodiscard]] std::uint16_t accent_light_value(AccentLight light, bool blink_phase);

/// Per channel, `a` moved `percent` of the way to `b`, in whole numbers (truncating).
[[nodiscard]] Rgb blend_towards(Rgb a, Rgb b, int percent);

}  // namespace korrimand
