/*
 * Decodes a Windows icon file by reading its entry directory, picking the largest entry, and
 * either passing a PNG payload to decode_image or decoding a device-independent bitmap here. For
 * bitmaps, read_bitmap_header checks the geometry against the payload length and precomputes where
 * the palette, colour rows and mask start. read_colour and masked_out then index the bytes
 * directly and rely on those checks. decode_bitmap fills RGBA in two passes: colour first, then
 * alpha from the mask, unless a 32-bit image supplied non-zero alpha.
 */
#include "picture/ico.h"

#include <cstddef>
#include <cstdint>

#include "base/little_endian.h"

namespace korrimand {
namespace {

constexpr std::size_t header_size = 6;
constexpr std::size_t entry_size = 16;
// Smallest bitmap header accepted; a longer one is skipped over using its own size field.
constexpr std::size_t bitmap_header_min = 40;

// The little-endian helpers take unsigned bytes, so the string's chars are viewed as uint8_t
// without copying.
std::span<const std::uint8_t> as_bytes(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::uint32_t read_u16(std::string_view bytes, std::size_t at) { return u16_at(as_bytes(bytes), at); }
std::uint32_t read_u32(std::string_view bytes, std::size_t at) { return u32_at(as_bytes(bytes), at); }

// Reinterprets the bits, so 0xFFFFFFFF reads as -1; that is how a negative, top-down height comes
// through.
std::int32_t read_i32(std::string_view bytes, std::size_t at) { return static_cast<std::int32_t>(read_u32(bytes, at)); }

// area is width times height for ranking entries; size and offset locate the image data within the
// whole file.
struct IconEntry {
  std::uint64_t area = 0;
  std::uint32_t bits = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

IconEntry read_entry(std::string_view bytes, std::size_t at) {
  // A stored side of 0 means 256, so width and height bytes 0 and 0 give an area of 65536.
  const auto side = [](unsigned char value) -> std::uint64_t { return value == 0 ? 256 : value; };
  return {side(static_cast<unsigned char>(bytes[at])) * side(static_cast<unsigned char>(bytes[at + 1])),
          read_u16(bytes, at + 6), read_u32(bytes, at + 8), read_u32(bytes, at + 12)};
}

// The bitmap's geometry, checked against the bytes it came in before anything is allocated.
struct Bitmap {
  int width = 0;
  int height = 0;
  bool top_down = false;
  std::uint32_t bits = 0;
  std::size_t palette_at = 0;
  std::size_t palette_count = 0;
  std::size_t pixels_at = 0;
  std::size_t row_bytes = 0;
  std::size_t mask_at = 0;
  std::size_t mask_row_bytes = 0;
  bool has_mask = false;
};

Result<Bitmap> read_bitmap_header(std::string_view data) {
  if (data.size() < bitmap_header_min) return fail("icon file is truncated");
  const std::uint32_t own_size = read_u32(data, 0);
  // own_size is where the palette starts, so it must lie inside the payload.
  if (own_size < bitmap_header_min || own_size > data.size()) return fail("icon image has a damaged header");
  Bitmap bitmap;
  const std::int32_t width = read_i32(data, 4);
  const std::int32_t stacked_height = read_i32(data, 8);
  bitmap.bits = read_u16(data, 14);
  const std::uint32_t compression = read_u32(data, 16);
  const std::uint32_t colours_used = read_u32(data, 32);
  // The stored height counts colour and mask rows; a negative one means rows run top down.
  const std::int64_t height = (stacked_height < 0 ? -static_cast<std::int64_t>(stacked_height) : stacked_height) / 2;
  if (width <= 0 || height <= 0) return fail("icon image size {}x{} is not valid", width, height);
  // height is 64-bit, so the product is computed in 64 bits and cannot overflow for any 32-bit
  // width.
  if (width * height > max_picture_pixels) return fail("picture of {}x{} pixels is too large", width, height);
  if (compression != 0) return fail("icon image is compressed (method {}), which is not supported", compression);
  const auto bits = bitmap.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return fail("icon image has {} bits per pixel, which is not supported", bits);
  }
  bitmap.width = width;
  bitmap.height = static_cast<int>(height);
  bitmap.top_down = stacked_height < 0;
  if (bits <= 8) {
    // A palette longer than the bit depth can index is rejected as damaged.
    if (colours_used > (1U << bits)) return fail("icon image has a damaged palette");
    // Zero means the full 2^bits colours: 8 bits gives 256 entries, 1024 bytes.
    bitmap.palette_count = colours_used != 0 ? colours_used : (std::size_t{1} << bits);
  }
  bitmap.palette_at = own_size;
  bitmap.pixels_at = own_size + bitmap.palette_count * 4;
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  // Rows pad to 4 bytes: width 10 at 4 bits is 40 bits, (40 + 31) / 32 * 4 = 8 bytes.
  bitmap.row_bytes = static_cast<std::size_t>((w * bits + 31) / 32 * 4);
  // The mask has 1 bit per pixel: width 10 gives (10 + 31) / 32 * 4 = 4 bytes a row.
  bitmap.mask_row_bytes = static_cast<std::size_t>((w + 31) / 32 * 4);
  const std::uint64_t colour_end = bitmap.pixels_at + bitmap.row_bytes * h;
  // pixels_at already includes the palette, so this one check bounds palette and colour rows
  // together.
  if (colour_end > data.size()) return fail("icon file is truncated");
  bitmap.mask_at = static_cast<std::size_t>(colour_end);
  // Some writers leave the mask out of 32-bit images; without one every pixel is opaque.
  bitmap.has_mask = colour_end + bitmap.mask_row_bytes * h <= data.size();
  return bitmap;
}

std::size_t stored_row(const Bitmap& bitmap, int y) {
  // Bottom-up storage: in a 32-row picture, image row 0 is stored row 31.
  return static_cast<std::size_t>(bitmap.top_down ? y : bitmap.height - 1 - y);
}

void put_rgb(std::uint8_t* out, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  out[0] = red;
  out[1] = green;
  out[2] = blue;
}

// Writes the pixel's red, green and blue to out[0..2], and for 32 bits its alpha to out[3].
void read_colour(std::string_view data, const Bitmap& bitmap, int x, int y, std::uint8_t* out) {
  const std::size_t row = bitmap.pixels_at + stored_row(bitmap, y) * bitmap.row_bytes;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(data[at]); };
  const auto column = static_cast<std::size_t>(x);
  if (bitmap.bits >= 24) {
    const std::size_t at = row + column * (bitmap.bits / 8);
    put_rgb(out, byte(at + 2), byte(at + 1), byte(at));
    if (bitmap.bits == 32) out[3] = byte(at + 3);
    return;
  }
  if (bitmap.bits == 16) {
    const auto value = read_u16(data, row + column * 2);
    // Spreads 5 bits over 8 by repeating the top bits: 31 becomes 255, 16 becomes 132.
    const auto widen = [](std::uint32_t five) { return static_cast<std::uint8_t>((five << 3) | (five >> 2)); };
    // Fields are 5-5-5 with red highest; the top bit is ignored.
    put_rgb(out, widen((value >> 10) & 0x1F), widen((value >> 5) & 0x1F), widen(value & 0x1F));
    return;
  }
  // Pixels of 1, 4 or 8 bits pack from the most significant bit: at 4 bits, x = 3 is bit 12, so
  // byte 1 with shift 8 - 4 - 4 = 0, its low nibble.
  const std::size_t bit = column * bitmap.bits;
  const unsigned shift = 8 - bitmap.bits - static_cast<unsigned>(bit % 8);
  const std::size_t index = (byte(row + bit / 8) >> shift) & ((1U << bitmap.bits) - 1);
  // An index past the palette is a damaged file; black keeps the picture readable.
  if (index >= bitmap.palette_count) return;
  const std::size_t entry = bitmap.palette_at + index * 4;
  put_rgb(out, byte(entry + 2), byte(entry + 1), byte(entry));
}

bool masked_out(std::string_view data, const Bitmap& bitmap, int x, int y) {
  const std::size_t row = bitmap.mask_at + stored_row(bitmap, y) * bitmap.mask_row_bytes;
  const auto column = static_cast<std::size_t>(x);
  // Also most significant bit first; a set bit means transparent.
  return (static_cast<std::uint8_t>(data[row + column / 8]) >> (7 - column % 8)) & 1;
}

Result<Image> decode_bitmap(std::string_view data) {
  const auto bitmap = read_bitmap_header(data);
  if (!bitmap) return fail(bitmap.error());
  Image image{bitmap->width, bitmap->height, {}};
  // Zero-filled, so alpha starts at 0 and pixels read_colour leaves untouched stay black.
  image.rgba.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
  bool any_alpha = false;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      auto* out = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4];
      read_colour(data, *bitmap, x, y, out);
      // Only 32-bit pixels write out[3], so any_alpha can become true only for them.
      any_alpha = any_alpha || out[3] != 0;
    }
  }
  // A 32-bit image whose alpha is all zero takes the mask instead; keeping that alpha would leave
  // it fully invisible.
  if (bitmap->bits == 32 && any_alpha) return image;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Without a mask every pixel becomes opaque.
      const bool transparent = bitmap->has_mask && masked_out(data, *bitmap, x, y);
      image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4 + 3] =
          transparent ? 0 : 255;
    }
  }
  return image;
}

}  // namespace

bool looks_like_ico(std::string_view bytes) {
  // Reserved 0 and type 1 as little-endian u16 values.
  return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\0\0\1\0", 4);
}

Result<Image> decode_ico(std::string_view bytes) {
  if (bytes.size() < header_size) return fail("icon file is truncated");
  const std::uint32_t count = read_u16(bytes, 4);
  if (count == 0) return fail("icon file holds no images");
  // Checked before any entry is read, so every read_entry stays within the bytes.
  if (header_size + count * entry_size > bytes.size()) return fail("icon file is truncated");
  IconEntry best;
  for (std::uint32_t i = 0; i < count; ++i) {
    const IconEntry entry = read_entry(bytes, header_size + i * entry_size);
    // Largest area wins, ties go to more bits per pixel, and among full ties the first entry
    // stays; i == 0 seeds best.
    if (i == 0 || entry.area > best.area || (entry.area == best.area && entry.bits > best.bits)) best = entry;
  }
  // Summed in 64 bits so an offset near 4 GiB cannot wrap past the check.
  if (static_cast<std::uint64_t>(best.offset) + best.size > bytes.size()) return fail("icon file is truncated");
  const std::string_view data = bytes.substr(best.offset, best.size);
  // Only a PNG signature goes back to the general decoder, so an entry can never lead into an icon
  // file again.
  if (data.starts_with(png_signature)) return decode_image(data);
  // Anything that is not a PNG is read as a bitmap, whose header check rejects what it cannot
  // handle.
  return decode_bitmap(data);
}

}  // namespace korrimand
