/*
 * Saves an OpenGL back-buffer frame as a PNG. It checks the size against the byte count, flips the
 * rows and drops alpha into a tightly packed RGB buffer, encodes it in memory through
 * stb_image_write's callback, and hands the bytes to replace_file.
 */
#include "platform/gui_capture.h"

#include <cstddef>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "base/utf8_path.h"
#include "platform/files.h"

namespace korrimand::platform {
namespace {

// stb_image_write's output callback: each chunk it produces is appended to the std::string passed
// as its context.
void append_capture_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Status save_frame_png(const std::filesystem::path& path, int width, int height,
                      std::span<const std::uint8_t> bottom_up_rgba) {
  if (width <= 0 || height <= 0) return fail("cannot save an empty frame to {}", utf8_of(path));
  const auto columns = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(height);
  // The span must hold exactly 4 bytes per pixel; a 2x3 frame needs 24 bytes, no more and no
  // fewer.
  if (bottom_up_rgba.size() != columns * rows * 4) {
    return fail("frame of {}x{} pixels came with {} bytes", width, height, bottom_up_rgba.size());
  }
  // The back buffer's alpha is whatever the drawing left there; the picture is what the screen shows.
  std::vector<std::uint8_t> rgb(columns * rows * 3);
  for (std::size_t y = 0; y < rows; ++y) {
    // Output row y comes from input row rows - 1 - y: with 3 rows, the top output row is the last
    // one read back.
    const std::uint8_t* from = bottom_up_rgba.data() + (rows - 1 - y) * columns * 4;
    std::uint8_t* to = rgb.data() + y * columns * 3;
    for (std::size_t x = 0; x < columns; ++x) {
      to[x * 3] = from[x * 4];
      to[x * 3 + 1] = from[x * 4 + 1];
      to[x * 3 + 2] = from[x * 4 + 2];
    }
  }
  std::string png;
  // The stride is width * 3 because the RGB rows are packed with no padding; a zero return means
  // the encoder failed.
  if (stbi_write_png_to_func(append_capture_bytes, &png, width, height, 3, rgb.data(), width * 3) == 0) {
    return fail("cannot encode the frame as PNG");
  }
  // The file is only replaced once the whole PNG is in memory, so a failed encode never touches
  // it.
  return context(replace_file(path, png), "cannot save the frame to {}", utf8_of(path));
}

}  // namespace korrimand::platform
