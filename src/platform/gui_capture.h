#pragma once
// The window's drawn frame as a PNG file, shared by both window backends: OpenGL reads the back
// buffer bottom row first, a picture file holds it top row first.

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/error.h"

namespace korrimand::platform {

/// Writes `width` x `height` RGBA8 pixels whose rows run from the bottom (as glReadPixels gives
/// them) to `path` as an opaque RGB PNG, top row first; the file is written whole. Fails when the
/// pixels do not fill the size, or with the file's name and the reason it could not be written.
[[nodiscard]] Status save_frame_png(const std::filesystem::path& path, int width, int height,
                                    std::span<const std::uint8_t> bottom_up_rgba);

}  // namespace korrimand::platform
