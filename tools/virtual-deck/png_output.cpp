#include "png_output.h"

#include <vector>

#include "base/utf8_path.h"
#include "picture/image.h"
#include "platform/files.h"
#include "render/raw.h"

namespace korrimand::vdeck {

// Encoded in memory and written whole by the platform layer, which opens any path by its UTF-16
// name on Windows (stb's own file writer takes a narrow name).
Status write_png(const Framebuffer& screen, const std::filesystem::path& path) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(screen.pixels.size() * 3);
  for (const Rgb565 pixel : screen.pixels) {
    const Rgb colour = unpack_rgb565(pixel);
    rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
  }
  auto png = encode_png_rgb(screen_width, screen_height, rgb);
  if (!png) return fail(wrap(png.error(), fmt::format("could not write {}", utf8_of(path))));
  if (auto written = platform::replace_file(path, *png); !written) {
    return fail(wrap(written.error(), fmt::format("could not write {}", utf8_of(path))));
  }
  return {};
}

}  // namespace korrimand::vdeck
