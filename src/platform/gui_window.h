#pragma once
// Studio's window: a native window with an OpenGL 3 context and Dear ImGui set up on it, a loop that
// sleeps until input comes or the frame's own deadline passes, files dropped on the window, and
// textures for pictures. The frame code is the caller's and sees only ImGui and `GuiEvents`, so the
// same frame runs in the window and under the tests' driver. Windows: a Win32 window with WGL and
// ImGui's Win32 and OpenGL 3 backends. Linux: GLFW with ImGui's GLFW and OpenGL 3 backends.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace korrimand::platform {

/// Pixels as RGBA8, row by row from the top.
struct GuiImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

/// The window as it opens. Sizes are the drawing area's, without the frame around it, at the
/// display's scale 1 (96 DPI): the window opens at them times the scale of the display it is on.
struct GuiWindowSpec {
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  /// The window's icon on Linux; the Windows program shows its own icon resource 1 instead.
  GuiImage icon;
};

/// What happened since the last frame.
struct GuiEvents {
  /// Files dropped on the window, in order. The frame that gets them has ImGui's mouse where they
  /// were dropped (the program the files came from holds the real mouse meanwhile).
  std::vector<std::filesystem::path> dropped_files;
  /// The user asked to close; the window stays until a frame answers `close`.
  bool close_requested = false;
};

/// A frame's answer to the loop.
struct GuiFrameAnswer {
  /// Sleep at most this long waiting for input before the next frame.
  std::chrono::milliseconds redraw_after{1000};
  /// End the loop after this frame.
  bool close = false;
  /// Not empty: save the drawn frame there as a PNG (an error ends the loop).
  std::filesystem::path capture{};
};

/// Makes the fonts and the style for the display's scale (1 at 96 DPI) on an empty font atlas.
using GuiSetup = std::function<void(float scale)>;

/// Opens the window, sets up Dear ImGui on it, calls `setup` with the display's scale before the
/// first frame and again between frames whenever that scale changes (the window moved to a monitor
/// of another DPI, the desktop's scale changed; the window's size follows by itself), then calls
/// `frame` between ImGui::NewFrame and ImGui::Render until it answers close. ImGui keeps no settings
/// file. Fails with a chain of causes when the window cannot be opened (no display, no OpenGL 3).
/// One window at a time, on the calling thread.
[[nodiscard]] Status run_gui_window(const GuiWindowSpec& spec, const GuiSetup& setup,
                                    const std::function<GuiFrameAnswer(const GuiEvents&)>& frame);

/// A texture for ImGui::Image from RGBA8 pixels (row by row). Only while the window runs, on its
/// thread (inside `setup` or `frame`); the window's end releases what is left.
[[nodiscard]] void* create_gui_texture(int width, int height, std::span<const std::uint8_t> rgba);
/// The same, sampled nearest: drawn at a whole multiple of its size, every pixel stays a sharp
/// square (the deck's faces as the panel shows them). Smaller, it would drop pixels.
[[nodiscard]] void* create_gui_pixel_texture(int width, int height, std::span<const std::uint8_t> rgba);
void destroy_gui_texture(void* texture);

/// Font files that add to ImGui's own font, in order, for labels in Japanese and other scripts and
/// for the symbols Studio draws; each adds only what the ones before it lack.
/// Windows: the first of Yu Gothic, Meiryo and MS Gothic found in %WINDIR%\Fonts, then Segoe UI
/// Symbol. Linux: fontconfig's sans font for Japanese, then DejaVu Sans, the ones installed.
[[nodiscard]] std::vector<std::filesystem::path> fallback_font_candidates();

}  // namespace korrimand::platform
