#pragma once
// Pictures as the user supplies them (PNG, JPEG, GIF, BMP, ICO), decoded to 8-bit RGBA, and PNG
// encoding for previews and golden pictures. Decoding is thread-safe.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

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
/// The most a picture file is read of: the largest picture above as a plain bitmap.
inline constexpr std::uint64_t max_picture_file_bytes = 256 * 1024 * 1024;

/// True when the file name ends in an extension the decoder reads (png, jpg, jpeg, gif, bmp, ico),
/// in any letter case.
[[nodiscard]] bool has_picture_extension(std::string_view file_name);

/// Decodes a picture file's bytes: PNG, JPEG, GIF (its first frame), BMP or ICO (its largest image).
/// The error is the decoder's reason.
[[nodiscard]] Result<Image> decode_image(std::string_view bytes);

/// Reads and decodes a picture file. The error is the reason alone; callers name the file.
[[nodiscard]] Result<Image> load_image(const std::filesystem::path& path);

/// The picture cut to the bounding box of its pixels with non-zero alpha; whole when it has none.
[[nodiscard]] Image trim_transparent(const Image& image);

/// The eight bytes that open every PNG file.
inline constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

/// PNG file bytes of the picture (RGBA), or of width x height RGB pixels.
[[nodiscard]] Result<std::string> encode_png(const Image& image);
[[nodiscard]] Result<std::string> encode_png_rgb(int width, int height, std::span<const std::uint8_t> rgb);

}  // namespace korrimand
