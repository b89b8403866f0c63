#pragma once
// Pictures as the user supplies them (PNG, JPEG, GIF, BMP, ICO), decoded to 8-bit RGBA, and PNG
// encoding for previews and golden pictures. Decoding is thread-safe.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "render/canvas.h"

namespace korrimand {

/// Width x height pixels, 4 bytes each (red, green, blue, straight alpha), rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const Image&) const = default;
};

/// A damaged header can claim billions of pixels while the file holds a few bytes; the decoder would
/// allocate and fill all of them. No real picture for a 320 x 240 panel comes near this many.
inline constexpr long long max_picture_pixels = 1LL << 26;

/// Decodes a picture file's bytes: PNG, JPEG, GIF (its first frame), BMP or ICO (its largest image).
/// The error is the decoder's reason.
[[nodiscard]] Result<Image> decode_image(std::string_view bytes);

/// Reads and decodes a picture file. The error is the reason alone; callers name the file.
[[nodiscard]] Result<Image> load_image(const std::filesystem::path& path);

/// The picture cut to the bounding box of its pixels with non-zero alpha; whole when it has none.
[[nodiscard]] Image trim_transparent(const Image& image);

/// The picture's colours without alpha.
[[nodiscard]] Canvas image_to_canvas(const Image& image);

/// The canvas as an opaque picture.
[[nodiscard]] Image canvas_to_image(const Canvas& canvas);

/// PNG file bytes of the canvas (RGB) or the picture (RGBA).
/// The eight bytes that open every PNG file.
inline constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

[[nodiscard]] Result<std::string> encode_png(const Canvas& canvas);
[[nodiscard]] Result<std::string> encode_png(const Image& image);

}  // namespace korrimand
