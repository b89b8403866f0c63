/*
 * Finds the bounding rectangle of the pixels that changed between the last upload of a place and
 * its new picture, cuts those rows out and sends them with blit. With no cache, upload_region
 * sends the whole place; with a cache it sends only the changed rectangle, or nothing when no
 * pixel changed. After a successful send the cache takes the new picture, and the budget drops by
 * blit_frame_count, which counts frames the same way blit splits them.
 */
#include "link/region_upload.h"

#include <algorithm>

#include "link/frame_format.h"

namespace korrimand::link {
namespace {

// Compares both RGB565 bytes of pixel `index`; changed_rectangle checks the buffer sizes before
// calling this.
bool pixel_differs(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t index) {
  return a[2 * index] != b[2 * index] || a[2 * index + 1] != b[2 * index + 1];
}

std::vector<std::uint8_t> cut_rows(std::span<const std::uint8_t> raw, int place_width, const Rect& part) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height) * 2);
  for (int row = part.y; row < part.y + part.height; ++row) {
    // Offsets are taken in the whole place's row-major bytes: row 20 of a 64-wide place, starting
    // at column 10, begins at (20 * 64 + 10) * 2 = 2580.
    const auto start = (static_cast<std::size_t>(row) * static_cast<std::size_t>(place_width) +
                        static_cast<std::size_t>(part.x)) * 2;
    bytes.insert(bytes.end(), raw.begin() + static_cast<std::ptrdiff_t>(start),
                 raw.begin() + static_cast<std::ptrdiff_t>(start + static_cast<std::size_t>(part.width) * 2));
  }
  return bytes;
}

}  // namespace

std::optional<Rect> changed_rectangle(std::span<const std::uint8_t> before, std::span<const std::uint8_t> now,
                                      int width, int height) {
  const Rect whole{0, 0, width, height};
  // A size mismatch between the two buffers, or a buffer that does not hold width x height pixels,
  // falls back to resending the whole place.
  if (before.size() != now.size() || now.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2) {
    return whole;
  }
  // Starts from an empty box, with left past the right edge and right at -1, which each differing
  // pixel widens; if right is still -1 at the end, no pixel differed.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!pixel_differs(before, now, static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  // The bounds are inclusive, hence the +1: differences only at x 3 and 7 on row 2 give Rect{3, 2,
  // 5, 1}.
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

int blit_frame_count(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // Rounds up to whole 45-pixel strips: a width of 46 needs 2 frames per row, so a 46x3 upload
  // takes 6.
  const int per_row = (width + static_cast<int>(blit_max_pixels) - 1) / static_cast<int>(blit_max_pixels);
  return per_row * height;
}

Status upload_region(Link& link, const Rect& place, std::span<const std::uint8_t> raw, PlaceCache& cache,
                     int& budget) {
  if (raw.size() != static_cast<std::size_t>(place.width) * static_cast<std::size_t>(place.height) * 2) {
    return fail("a {}x{} place got {} bytes", place.width, place.height, raw.size());
  }
  // With no cache, this is treated as a first upload and the part is the whole place.
  const std::span<const std::uint8_t> before = cache ? std::span<const std::uint8_t>(*cache) : std::span<const std::uint8_t>{};
  const auto part = cache ? changed_rectangle(before, raw, place.width, place.height)
                          : std::optional<Rect>(Rect{0, 0, place.width, place.height});
  // Nothing changed: nothing is sent, and the cache and the budget stay as they were.
  if (!part) return {};
  const auto bytes = cut_rows(raw, place.width, *part);
  if (auto sent = blit(link, place.x + part->x, place.y + part->y, part->width, part->height, bytes); !sent) return sent;
  cache = std::vector<std::uint8_t>(raw.begin(), raw.end());
  // The budget stops at 0 instead of going negative.
  budget = std::max(0, budget - blit_frame_count(part->width, part->height));
  return {};
}

}  // namespace korrimand::link
