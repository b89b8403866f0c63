#include "png_output.h"

#include <stb_image_write.h>

#include <vector>

#include "render/raw.h"

namespace korrimand::vdeck {

Status write_png(const Framebuffer& screen, const std::filesystem::path& path) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(screen.pixels.size() * 3);
  for (const Rgb565 pixel : screen.pixels) {
    const Rgb colour = unpack_rgb565(pixel);
    rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
  }
  if (stbi_write_png(path.c_str(), screen_width, screen_height, 3, rgb.data(), screen_width * 3) == 0) {
    return fail("could not write {}", path.string());
  }
  return {};
}

}  // namespace korrimand::vdeck
