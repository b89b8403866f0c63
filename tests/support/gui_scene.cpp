/*
 * Builds and checks a fixed test scene. quadrant_picture makes a 64 by 64 RGBA picture for a test
 * to upload as a texture. draw_scene places that texture and one line of text on a window that
 * covers the display in the background colour. captured_scene_is_right reads back a PNG of the
 * frame and probes chosen pixels. The probe positions come from the same constants the drawing
 * uses, so moving the picture or text in the header moves both sides together.
 */
#include "support/gui_scene.h"

#include <imgui.h>

#include <string>

#include "picture/image.h"

namespace korrimand::test {
namespace {

using SceneColour = std::array<std::uint8_t, 3>;

constexpr SceneColour scene_red{0xFF, 0x00, 0x00};
constexpr SceneColour scene_green{0x00, 0xFF, 0x00};
constexpr SceneColour scene_blue{0x00, 0x00, 0xFF};
constexpr SceneColour scene_white{0xFF, 0xFF, 0xFF};
constexpr int scene_picture_size = 64;

// Scales each 0-255 channel to ImGui's 0-1 floats at full opacity; the background's red of 0x20
// becomes 32/255, about 0.125.
ImVec4 scene_imgui_colour(SceneColour colour) {
  return {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f};
}

}  // namespace

platform::GuiImage quadrant_picture() {
  // Starts with no pixels; the loops append four bytes per pixel, row by row from the top, so
  // pixel (x, y) lands at byte (y * 64 + x) * 4, 16384 bytes in all.
  platform::GuiImage picture{scene_picture_size, scene_picture_size, {}};
  const int half = scene_picture_size / 2;
  for (int y = 0; y < scene_picture_size; ++y) {
    for (int x = 0; x < scene_picture_size; ++x) {
      // Quadrants split at 32: pixel (40, 10) has y < 32 and x >= 32, so it is green.
      const SceneColour colour =
          y < half ? (x < half ? scene_red : scene_green) : (x < half ? scene_blue : scene_white);
      picture.rgba.insert(picture.rgba.end(), {colour[0], colour[1], colour[2], 0xFF});
    }
  }
  return picture;
}

void draw_scene(void* texture) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(io.DisplaySize);
  // The pops at the end must match these three pushes. With no border and no rounding, the
  // background colour reaches the display's corners, which the last probe checks.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, scene_imgui_colour(scene_background));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
  ImGui::SetCursorScreenPos({scene_picture_left, scene_picture_top});
  ImGui::Image(texture, {scene_picture_size, scene_picture_size});
  ImGui::SetCursorScreenPos({scene_text_left, scene_text_top});
  ImGui::TextUnformatted("Korrimand Studio");
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
}

testing::AssertionResult captured_scene_is_right(const std::filesystem::path& png, int width, int height) {
  auto image = load_image(png);
  if (!image) return testing::AssertionFailure() << "the capture does not read: " << image.error().render();
  // The size is checked first because at() indexes rgba by the given width with no bounds check.
  if (image->width != width || image->height != height) {
    return testing::AssertionFailure() << "the capture is " << image->width << "x" << image->height << ", not " << width
                                       << "x" << height;
  }
  const auto at = [&](int x, int y) {
    // Four bytes per pixel, row-major, alpha ignored: with width 640, at(32, 32) starts at byte
    // (32 * 640 + 32) * 4 = 82048.
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return SceneColour{image->rgba[i], image->rgba[i + 1], image->rgba[i + 2]};
  };
  const auto name = [](SceneColour c) { return fmt::format("#{:02x}{:02x}{:02x}", c[0], c[1], c[2]); };
  // Quarter is 16, and the picture's corner is at (16, 16). Quadrant probes fall at (32, 32), (64,
  // 32), (32, 64) and (64, 64). Edge probes sit one pixel inside, at (17, 17) and (78, 78).
  // Background probes sit 4 pixels outside, at (12, 32) and (32, 84).
  const int quarter = scene_picture_size / 4;
  struct Probe {
    int x;
    int y;
    SceneColour colour;
    const char* what;
  };
  const Probe probes[] = {
      {scene_picture_left + quarter, scene_picture_top + quarter, scene_red, "top-left quadrant"},
      {scene_picture_left + 3 * quarter, scene_picture_top + quarter, scene_green, "top-right quadrant"},
      {scene_picture_left + quarter, scene_picture_top + 3 * quarter, scene_blue, "bottom-left quadrant"},
      {scene_picture_left + 3 * quarter, scene_picture_top + 3 * quarter, scene_white, "bottom-right quadrant"},
      {scene_picture_left + 1, scene_picture_top + 1, scene_red, "picture's first pixel"},
      {scene_picture_left + scene_picture_size - 2, scene_picture_top + scene_picture_size - 2, scene_white,
       "picture's last pixel"},
      {scene_picture_left - 4, scene_picture_top + quarter, scene_background, "left of the picture"},
      {scene_picture_left + quarter, scene_picture_top + scene_picture_size + 4, scene_background, "below the picture"},
      {width - 3, height - 3, scene_background, "bottom-right corner"},
  };
  for (const Probe& probe : probes) {
    if (at(probe.x, probe.y) != probe.colour) {
      return testing::AssertionFailure() << probe.what << " at " << probe.x << "," << probe.y << " is "
                                         << name(at(probe.x, probe.y)) << ", not " << name(probe.colour);
    }
  }
  // The text: a line of light glyphs, about 13 pixels high from its top.
  int lit = 0;
  // Counts pixels brighter than 0xA0 in all three channels over 14 rows and up to 100 columns from
  // the text's start, x 100 to 199 when the capture is that wide; fewer than 60 fails.
  for (int y = scene_text_top; y < scene_text_top + 14; ++y) {
    for (int x = scene_text_left; x < scene_text_left + 100 && x < width; ++x) {
      const SceneColour c = at(x, y);
      lit += c[0] > 0xA0 && c[1] > 0xA0 && c[2] > 0xA0 ? 1 : 0;
    }
  }
  if (lit < 60) return testing::AssertionFailure() << "only " << lit << " lit pixels where the text is";
  return testing::AssertionSuccess();
}

}  // namespace korrimand::test
