#pragma once
// Pictures the daemon paints at run time, sent to their place on the panel so that only what changed
// since the last upload crosses the line.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "link/link.h"

namespace korrimand::link {

/// A rectangle of the panel, in pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

/// The RGB565 bytes last sent to a place; nothing when the next upload must send it whole.
using PlaceCache = std::optional<std::vector<std::uint8_t>>;

/// The smallest rectangle (within a width x height place) holding every pixel where `now` differs
/// from `before`; nothing when none does; the whole place when the sizes differ.
[[nodiscard]] std::optional<Rect> changed_rectangle(std::span<const std::uint8_t> before,
                                                    std::span<const std::uint8_t> now, int width, int height);

/// The pixel-run frames a width x height upload takes.
[[nodiscard]] int blit_frame_count(int width, int height);

/// Sends what changed of `raw` (the place's whole picture, RGB565) against `cache`, in one write.
/// On success the cache holds `raw` and `budget` drops by the frames sent (not below 0); on failure
/// both stay as they were.
[[nodiscard]] Status upload_region(Link& link, const Rect& place, std::span<const std::uint8_t> raw,
                                   PlaceCache& cache, int& budget);

}  // namespace korrimand::link
