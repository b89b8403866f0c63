#pragma once
// The panel's pixel format. A RAW picture is width x height pixels, rows top to bottom, pixels left to
// right, each a 16-bit RGB565 value stored high byte first, with no header:
//
//   bits 15-11 red (top 5 bits), bits 10-5 green (top 6 bits), bits 4-0 blue (top 5 bits)
//
// so an 80 x 64 face is 10240 bytes. The size is not stored; readers take it from the grid.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "render/canvas.h"

namespace korrimand {

using RawBytes = std::vector<std::uint8_t>;

/// The colour with its midtones lifted by `lift` percent (0-100) of a quarter of the range; black,
/// white and the hue stay.
[[nodiscard]] Rgb lift_midtones(Rgb colour, int lift);

/// The colour as RGB565, its low bits dropped.
[[nodiscard]] std::uint16_t pack_rgb565(Rgb colour);

/// An RGB565 value widened back to 8 bits per channel (the top bits repeated into the low ones).
[[nodiscard]] Rgb unpack_rgb565(std::uint16_t value);

/// The canvas in the panel's format, its midtones lifted by `lift` (0-100).
[[nodiscard]] RawBytes to_raw(const Canvas& canvas, int lift);

/// A RAW picture of the given size back as a canvas, for previews.
[[nodiscard]] Result<Canvas> raw_to_canvas(std::span<const std::uint8_t> raw, int width, int height);

/// A RAW picture of the given size as PNG file bytes, for previews.
[[nodiscard]] Result<std::string> raw_to_png(std::span<const std::uint8_t> raw, int width, int height);


}  // namespace korrimand
