#pragma once
// The OpenGL calls both window backends draw with, which are the same on both: a frame drawn (and
// captured when asked) and textures made from pixels. The backends own the context and its window.

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/error.h"

struct ImDrawData;

namespace korrimand::platform {

/// Clears the `width` x `height` drawing area, draws ImGui's frame into it and, when `capture` is
/// not empty, saves the back buffer there as a PNG (the error names the file).
[[nodiscard]] Status draw_gui_frame(ImDrawData& data, int width, int height, const std::filesystem::path& capture);

/// How a texture is sampled when drawn at another size.
enum class GuiSampling {
  smooth,  ///< linear: pictures shown smaller than they are
  pixels,  ///< nearest: each pixel a sharp block, for pictures shown at whole multiples
};

/// An edge-clamped texture from `width` x `height` RGBA8 pixels, as ImGui's texture id; the caller
/// has checked the context and the sizes.
[[nodiscard]] void* upload_gui_texture(int width, int height, std::span<const std::uint8_t> rgba, GuiSampling sampling);
void release_gui_texture(void* texture);

}  // namespace korrimand::platform
