#pragma once
// A scene the window tests of both backends draw and capture: a picture uploaded as a texture at
// its own size over a known background, and a line of text, so the captured PNG can be checked
// pixel by pixel.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>

#include "platform/gui_window.h"

namespace korrimand::test {

/// 64 x 64 pixels in quadrants: red top left, green top right, blue bottom left, white bottom right.
[[nodiscard]] platform::GuiImage quadrant_picture();

/// The scene's background, behind everything it draws.
inline constexpr std::array<std::uint8_t, 3> scene_background{0x20, 0x30, 0x40};
/// Where the picture's top-left corner lands, in window pixels.
inline constexpr int scene_picture_left = 16;
inline constexpr int scene_picture_top = 16;
/// The text's line starts here.
inline constexpr int scene_text_left = 100;
inline constexpr int scene_text_top = 16;

/// Draws the scene: a window over the whole display, the texture (from create_gui_texture, or any
/// ImTextureID) and the text. Call between NewFrame and Render.
void draw_scene(void* texture);

/// Checks a captured scene of `width` x `height`: the picture's quadrants where they belong, the
/// background around them, the text's pixels.
[[nodiscard]] testing::AssertionResult captured_scene_is_right(const std::filesystem::path& png, int width, int height);

}  // namespace korrimand::test
