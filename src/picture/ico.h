#pragma once
// Windows icon files (.ico). Only the largest image is decoded: the face is drawn at most 148 x 166
// pixels, so the biggest source gives the best reduction.
//
// Layout, integers little-endian:
//   header, 6 bytes:   u16 reserved (0), u16 type (1 = icon), u16 image count
//   entry, 16 bytes:   u8 width (0 = 256), u8 height (0 = 256), u8 palette size, u8 reserved,
//                      u16 planes, u16 bits per pixel, u32 data size, u32 data offset (from file start)
//   image data:        a whole PNG file, or a device-independent bitmap:
//     header:          u32 header size (40 or more), i32 width, i32 height (colour rows plus mask rows,
//                      so twice the picture), u16 planes, u16 bits per pixel (1, 4, 8, 16, 24 or 32),
//                      u32 compression (0 = none), u32 image size, i32 x and y pixels per metre,
//                      u32 palette colours used (0 = all 2^bits), u32 colours important
//     palette:         for 1, 4 and 8 bits, 4 bytes per colour: blue, green, red, unused
//     colour rows:     bottom row first, each padded to a multiple of 4 bytes; 16 bits is 5-5-5,
//                      24 bits blue-green-red, 32 bits blue-green-red-alpha
//     mask rows:       1 bit per pixel, 1 = transparent, bottom row first, padded to 4 bytes; a
//                      32-bit image with any non-zero alpha uses its alpha instead

#include <string_view>

#include "base/error.h"
#include "picture/image.h"

namespace korrimand {

/// True when the bytes start like an icon file.
[[nodiscard]] bool looks_like_ico(std::string_view bytes);

/// Decodes the icon file's largest image to RGBA. The error says what is wrong with the file.
[[nodiscard]] Result<Image> decode_ico(std::string_view bytes);

}  // namespace korrimand
