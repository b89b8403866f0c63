#pragma once
// Screenshots of the virtual deck: the framebuffer as an RGB PNG, each RGB565 pixel widened back to
// 8 bits a channel as the companion's previews do (render/raw.h).

#include <filesystem>

#include "base/error.h"
#include "vdeck/screen.h"

namespace korrimand::vdeck {

[[nodiscard]] Status write_png(const Framebuffer& screen, const std::filesystem::path& path);

}  // namespace korrimand::vdeck
