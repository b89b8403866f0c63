#pragma once
// What each backend gives Studio's window: the native window with its OpenGL 3 context, its events,
// and Dear ImGui's platform backend for it. The frame loop, ImGui's context, its OpenGL 3 backend and
// the textures are written once, in gui_window.cpp.

#include <chrono>
#include <memory>

#include "base/error.h"
#include "platform/gui_window.h"

namespace korrimand::platform {

/// The drawing area's size in pixels.
struct GuiDrawingSize {
  int width = 0;
  int height = 0;
};

/// What the window system reported since the last frame took it.
struct NativeGuiEvents {
  GuiEvents events;
  /// Where the files in `events` were dropped, in the drawing area's pixels.
  float drop_x = 0;
  float drop_y = 0;
};

/// A native window with its OpenGL context current on the calling thread; dropping it closes both.
class NativeGuiWindow {
 public:
  virtual ~NativeGuiWindow() = default;
  /// Sets up ImGui's platform backend on the window (the ImGui context exists); false when it refuses.
  [[nodiscard]] virtual bool attach_imgui() = 0;
  /// Shuts that backend down, before the ImGui context ends.
  virtual void detach_imgui() = 0;
  /// Shows the window once ImGui is ready to draw it.
  virtual void show() = 0;
  /// True when input came since the last call (a frame then follows at once); clears it.
  [[nodiscard]] virtual bool take_input() = 0;
  /// Sleeps until input comes or `limit` passes (zero: not at all) and handles what came.
  virtual void wait_for_input(std::chrono::milliseconds limit) = 0;
  /// ImGui's platform backend's part of a new frame.
  virtual void begin_imgui_frame() = 0;
  /// Dropped files and close requests since the last call.
  [[nodiscard]] virtual NativeGuiEvents take_events() = 0;
  /// True when the window system lost the picture (uncovered, resized) since the last call; clears it.
  [[nodiscard]] virtual bool take_picture_lost() = 0;
  [[nodiscard]] virtual GuiDrawingSize drawing_size() = 0;
  /// The display's scale where the window is now (platform/gui_scale.h), KORRIMAND_SCALE's if set.
  [[nodiscard]] virtual float content_scale() = 0;
  /// Shows the frame just drawn.
  virtual void present() = 0;
};

/// Opens the window as `spec` asks, its sizes times the display's scale, with an OpenGL 3.0 context current. The error is the reason
/// alone; the caller names the window.
[[nodiscard]] Result<std::unique_ptr<NativeGuiWindow>> open_native_gui_window(const GuiWindowSpec& spec);

}  // namespace korrimand::platform
