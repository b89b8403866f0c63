#pragma once
// Builders for the small picture files the render tests decode: icon files with bitmap or PNG images,
// and GIF and BMP files, made byte by byte so every field is under the test's control.

#include <cstdint>
#include <string>
#include <vector>

#include "picture/image.h"

namespace korrimand::test {

inline void put_u16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, value & 0xFFFF);
  put_u16(out, value >> 16);
}

/// A picture whose pixels are all distinct enough to catch swapped channels or flipped rows.
inline Image gradient_image(int width, int height, bool with_alpha = false) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.rgba.push_back(static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1)));
      image.rgba.push_back(static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1)));
      image.rgba.push_back(static_cast<std::uint8_t>((x + y) * 7 % 256));
      image.rgba.push_back(static_cast<std::uint8_t>(with_alpha ? (x * 37 + y * 11) % 256 : 255));
    }
  }
  return image;
}

/// A device-independent bitmap as stored in an icon file: header, palette, colour rows bottom up,
/// then the AND mask (1 = transparent) unless `with_mask` is false. `indices` hold palette indices for
/// 1, 4 and 8 bits; for 24 and 32 bits the colours come from `image`.
struct DibSpec {
  int width = 0;
  int height = 0;
  int bits = 32;
  Image image;                          // 24 and 32 bits
  std::vector<std::uint8_t> indices;    // 1, 4 and 8 bits, row by row from the top
  std::vector<std::uint32_t> palette;   // 0xRRGGBB
  std::vector<bool> transparent;        // row by row from the top; empty = all opaque
  bool with_mask = true;
  std::uint32_t compression = 0;
  bool in_icon = true;  // icon bitmaps count the mask rows in their height
};

inline std::string make_dib(const DibSpec& spec) {
  std::string out;
  put_u32(out, 40);
  put_u32(out, static_cast<std::uint32_t>(spec.width));
  put_u32(out, static_cast<std::uint32_t>(spec.in_icon ? spec.height * 2 : spec.height));
  put_u16(out, 1);
  put_u16(out, static_cast<unsigned>(spec.bits));
  put_u32(out, spec.compression);
  put_u32(out, 0);  // image size
  put_u32(out, 0);  // pixels per metre, across
  put_u32(out, 0);  // and down
  put_u32(out, static_cast<std::uint32_t>(spec.palette.size()));
  put_u32(out, 0);
  for (const auto colour : spec.palette) {
    out += static_cast<char>(colour & 0xFF);
    out += static_cast<char>((colour >> 8) & 0xFF);
    out += static_cast<char>((colour >> 16) & 0xFF);
    out += '\0';
  }
  const auto row_bytes = static_cast<std::size_t>((spec.width * spec.bits + 31) / 32 * 4);
  for (int y = spec.height - 1; y >= 0; --y) {
    std::string row(row_bytes, '\0');
    for (int x = 0; x < spec.width; ++x) {
      const auto pixel = static_cast<std::size_t>(y * spec.width + x);
      if (spec.bits >= 24) {
        const auto* rgba = &spec.image.rgba[pixel * 4];
        const auto at = static_cast<std::size_t>(x * spec.bits / 8);
        row[at] = static_cast<char>(rgba[2]);
        row[at + 1] = static_cast<char>(rgba[1]);
        row[at + 2] = static_cast<char>(rgba[0]);
        if (spec.bits == 32) row[at + 3] = static_cast<char>(rgba[3]);
      } else {
        const auto bit = static_cast<std::size_t>(x * spec.bits);
        const auto shift = 8 - spec.bits - static_cast<int>(bit % 8);
        row[bit / 8] = static_cast<char>(static_cast<unsigned char>(row[bit / 8]) | (spec.indices[pixel] << shift));
      }
    }
    out += row;
  }
  if (!spec.with_mask || !spec.in_icon) return out;
  const auto mask_bytes = static_cast<std::size_t>((spec.width + 31) / 32 * 4);
  for (int y = spec.height - 1; y >= 0; --y) {
    std::string row(mask_bytes, '\0');
    for (int x = 0; x < spec.width; ++x) {
      const auto pixel = static_cast<std::size_t>(y * spec.width + x);
      if (!spec.transparent.empty() && spec.transparent[pixel]) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
      }
    }
    out += row;
  }
  return out;
}

/// A .bmp file around the bitmap (no mask).
inline std::string make_bmp(DibSpec spec) {
  spec.in_icon = false;
  const std::string dib = make_dib(spec);
  std::string out = "BM";
  put_u32(out, static_cast<std::uint32_t>(14 + dib.size()));
  put_u32(out, 0);
  put_u32(out, static_cast<std::uint32_t>(14 + 40 + spec.palette.size() * 4));
  return out + dib;
}

/// One directory entry's claims and the image data it points at.
struct IcoImage {
  int width = 0;  // as written in the directory; 256 is stored as 0
  int height = 0;
  int bits = 32;
  std::string data;
};

inline std::string make_ico(const std::vector<IcoImage>& images) {
  std::string out;
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, static_cast<unsigned>(images.size()));
  auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const auto& image : images) {
    out += static_cast<char>(image.width & 0xFF);
    out += static_cast<char>(image.height & 0xFF);
    out += '\0';
    out += '\0';
    put_u16(out, 1);
    put_u16(out, static_cast<unsigned>(image.bits));
    put_u32(out, static_cast<std::uint32_t>(image.data.size()));
    put_u32(out, offset);
    offset += static_cast<std::uint32_t>(image.data.size());
  }
  for (const auto& image : images) out += image.data;
  return out;
}

/// A GIF of palette indices (at most 4 colours). The LZW stream sends a clear code before every
/// second pixel, so the code width stays at 3 bits and no table entry is ever used.
inline std::string make_gif(int width, int height, const std::vector<std::uint32_t>& palette,
                            const std::vector<std::uint8_t>& indices) {
  std::string out = "GIF89a";
  put_u16(out, static_cast<unsigned>(width));
  put_u16(out, static_cast<unsigned>(height));
  out += static_cast<char>(0x81);  // global colour table of 4 entries
  out += '\0';
  out += '\0';
  for (std::size_t i = 0; i < 4; ++i) {
    const auto colour = i < palette.size() ? palette[i] : 0;
    out += static_cast<char>((colour >> 16) & 0xFF);
    out += static_cast<char>((colour >> 8) & 0xFF);
    out += static_cast<char>(colour & 0xFF);
  }
  out += ',';
  put_u16(out, 0);
  put_u16(out, 0);
  put_u16(out, static_cast<unsigned>(width));
  put_u16(out, static_cast<unsigned>(height));
  out += '\0';
  out += '\2';  // minimum code size: clear = 4, end = 5, codes 3 bits wide
  std::vector<unsigned> codes;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) codes.push_back(4);
    codes.push_back(indices[i]);
  }
  codes.push_back(5);
  std::string stream;
  unsigned buffer = 0;
  int filled = 0;
  for (const auto code : codes) {
    buffer |= code << filled;
    filled += 3;
    while (filled >= 8) {
      stream += static_cast<char>(buffer & 0xFF);
      buffer >>= 8;
      filled -= 8;
    }
  }
  if (filled > 0) stream += static_cast<char>(buffer & 0xFF);
  for (std::size_t at = 0; at < stream.size(); at += 255) {
    const auto chunk = stream.substr(at, 255);
    out += static_cast<char>(chunk.size());
    out += chunk;
  }
  out += '\0';
  out += ';';
  return out;
}

}  // namespace korrimand::test
