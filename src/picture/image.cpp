/*
 * Decodes pictures to RGBA and encodes RGB or RGBA pixels as PNG. decode_image sends icon files to
 * the icon decoder and everything else to stb_image, behind size guards. The input must fit an
 * int, PNG chunk lengths must fit the file, and the declared size must stay within
 * max_picture_pixels before pixels are allocated. trim_transparent crops to the box of visible
 * pixels, and encoding writes through a callback that appends to a std::string.
 */
#include "picture/image.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/files.h"
#include "picture/ico.h"

namespace korrimand {
namespace {

constexpr std::string_view damaged = "picture is damaged or cut short";

// PNG data comes in chunks: u32 length (big-endian), 4-byte type, the data, u32 CRC. The decoder
// reserves room for a chunk's claimed length before reading it, so one damaged length byte would
// cost gigabytes; every chunk must fit in the file.
bool png_chunks_fit(std::string_view bytes) {
  // Chunks start right after the 8-byte signature.
  std::size_t at = png_signature.size();
  while (at + 12 <= bytes.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    const std::uint32_t length = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    // The loop condition already ensures at + 12 <= size, so this subtraction cannot wrap.
    if (length > bytes.size() - at - 12) return false;
    if (bytes.substr(at + 4, 4) == "IEND") return true;
    at += 12 + length;
  }
  // Running out of bytes before an IEND chunk counts as damaged.
  return false;
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

Result<Image> decode_with_stb(std::string_view bytes) {
  // stb_image takes the length as an int.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail("picture file is too large");
  if (bytes.starts_with(png_signature) && !png_chunks_fit(bytes)) return fail("{}", damaged);
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const auto size = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // When the info call fails, the full load below reports the reason.
  if (stbi_info_from_memory(data, size, &width, &height, &channels) != 0 &&
      static_cast<long long>(width) * height > max_picture_pixels) {
    return fail("picture of {}x{} pixels is too large", width, height);
  }
  const std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(data, size, &width, &height, &channels, 4));
  if (!pixels) {
    // Some of the decoder's failure paths leave no reason behind.
    const char* reason = stbi_failure_reason();
    return fail("{}", reason != nullptr && *reason != '\0' ? std::string_view(reason) : damaged);
  }
  if (width <= 0 || height <= 0) return fail("picture has no pixels");
  Image image{width, height, {}};
  // Copies exactly width * height * 4 bytes out of stb's buffer before the unique_ptr frees it.
  image.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return image;
}

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

Result<std::string> encode(int width, int height, int channels, const std::uint8_t* pixels) {
  if (width <= 0 || height <= 0) return fail("cannot encode an empty picture as PNG");
  std::string png;
  // Rows are packed, so the stride is width * channels bytes.
  if (stbi_write_png_to_func(append_bytes, &png, width, height, channels, pixels, width * channels) == 0) {
    return fail("cannot encode the picture as PNG");
  }
  return png;
}

}  // namespace

bool has_picture_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  // Takes text after the last dot: "archive.tar.png" gives "png"; a name without a dot is not a
  // picture.
  if (dot == std::string_view::npos) return false;
  std::string extension(file_name.substr(dot + 1));
  // ASCII lowercasing, so "PHOTO.JPG" matches "jpg".
  std::ranges::transform(extension, extension.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  for (const std::string_view known : {"png", "jpg", "jpeg", "gif", "bmp", "ico"}) {
    if (extension == known) return true;
  }
  return false;
}

Result<Image> decode_image(std::string_view bytes) {
  // The icon signature is tested first; every other format goes to stb_image.
  if (looks_like_ico(bytes)) return decode_ico(bytes);
  return decode_with_stb(bytes);
}

Result<Image> load_image(const std::filesystem::path& path) {
  auto bytes = platform::read_file(path, max_picture_file_bytes);
  if (!bytes) return fail(bytes.error());
  return decode_image(*bytes);
}

Image trim_transparent(const Image& image) {
  // Bounds start inverted so the first visible pixel sets all four; right stays -1 when every
  // alpha is 0.
  int left = image.width;
  int top = image.height;
  int right = -1;
  int bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
      if (image.rgba[at + 3] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // A fully transparent picture is returned unchanged.
  if (right < 0) return image;
  Image trimmed{right - left + 1, bottom - top + 1, {}};
  // Nothing to crop: a copy of the original comes back.
  if (trimmed.width == image.width && trimmed.height == image.height) return image;
  const auto row_bytes = static_cast<std::size_t>(trimmed.width) * 4;
  trimmed.rgba.resize(row_bytes * static_cast<std::size_t>(trimmed.height));
  for (int y = 0; y < trimmed.height; ++y) {
    const auto from = (static_cast<std::size_t>(top + y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(left)) * 4;
    // Copies one cropped row, starting at column left of source row top + y.
    std::memcpy(trimmed.rgba.data() + static_cast<std::size_t>(y) * row_bytes, image.rgba.data() + from, row_bytes);
  }
  return trimmed;
}

Result<std::string> encode_png_rgb(int width, int height, std::span<const std::uint8_t> rgb) {
  // Negative sizes expect zero bytes here, and encode then rejects them as empty.
  if (rgb.size() != static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 3) {
    return fail("cannot encode a picture whose pixels do not fill it");
  }
  return encode(width, height, 3, rgb.data());
}

Result<std::string> encode_png(const Image& image) { return encode(image.width, image.height, 4, image.rgba.data()); }

}  // namespace korrimand
