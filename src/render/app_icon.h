#pragma once
// The application icon at the strip's left end: the program's icon posterised and fitted over the
// backdrop under its place, the accent colour of its dominant hue, the letter square of a program
// without an icon, and the caches that make each program's entry once.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "picture/image.h"
#include "profile/profile_rules.h"
#include "render/canvas.h"
#include "render/raw.h"

namespace korrimand {

inline constexpr int app_icon_x = 2;
inline constexpr int app_icon_y = 204;
inline constexpr int app_icon_size = 32;

inline constexpr Rgb letter_square_fill{0x1A, 0x1C, 0x26};
inline constexpr Rgb letter_square_ink{0xC8, 0xD0, 0xE0};

/// Each colour channel to the nearest of five levels (0, 63, 127, 191, 255); alpha is kept.
[[nodiscard]] std::uint8_t posterise_channel(std::uint8_t value);
[[nodiscard]] Image posterise(const Image& icon);

/// The twelve 30-degree hue buckets, 0 from red (0 degrees) round to 11; the colour must not be grey.
[[nodiscard]] int hue_bucket(Rgb colour);

/// The accent of an icon's dominant hue: of its pixels with alpha from 128 and saturation from 60
/// (of 255), each weighing its max - min, the bucket of most weight (the later on a tie) gives its
/// weighted average colour, mixed 35 % into slate. Nothing when no pixel counts (a grey icon).
[[nodiscard]] std::optional<Rgb> icon_accent(const Image& icon);

/// The icon fitted into the 32 x 32 place and centred over `under`, the backdrop there.
[[nodiscard]] Canvas draw_app_icon(const Canvas& under, const Image& icon);

/// A program without an icon: the first ASCII letter or digit of its name, upper-cased, on a dark square.
[[nodiscard]] Canvas draw_letter_square(std::string_view process);

/// What the strip shows for one program, and the colour it lends the accent.
struct AppIconEntry {
  RawBytes picture;  ///< 32 x 32 RGB565
  std::optional<Rgb> accent;
};

/// The entry of a program: its icon posterised, drawn over `under` and its accent; without an
/// icon the letter square of `process` and no accent.
[[nodiscard]] AppIconEntry make_app_icon_entry(const std::optional<Image>& icon, std::string_view process,
                                               const Canvas& under, int lift);

/// Entries by application identity. The pictures hold the backdrop under the place, so they go
/// when the accent (and with it the profile) changes; the colours do not depend on it and stay.
struct AppIconCaches {
  std::unordered_map<std::string, AppIconEntry> pictures;
  std::unordered_map<std::string, std::optional<Rgb>> accents;
};

/// A cache holding more than this many entries is emptied before the next goes in.
inline constexpr std::size_t app_icon_cache_limit = 31;

/// Makes an entry for a program not in the picture cache.
using AppIconMaker = std::function<AppIconEntry()>;

/// The program's entry from the picture cache, or made and put into both caches.
const AppIconEntry& app_icon(AppIconCaches& caches, const std::string& identity, const AppIconMaker& make);

/// The program's accent colour from the accent cache, or by making its entry.
[[nodiscard]] std::optional<Rgb> app_accent(AppIconCaches& caches, const std::string& identity,
                                            const AppIconMaker& make);

}  // namespace korrimand
