#pragma once
// Studio's own frame in its real window, captured once laid out: what the window tests of both
// backends look at.

#include <imgui.h>

#include <cfloat>
#include <filesystem>
#include <functional>

#include "platform/gui_window.h"
#include "studio/studio_window.h"

namespace korrimand::test {

/// Runs Studio on `app` in a 1340 x 820 window (times the display's scale) until its `last_frame`,
/// saved to `png`.
/// `pointer` places ImGui's mouse each frame; by default it is off the window, since the display's
/// pointer sits mid-screen, over a tile whose hover text would cover the picture. What it sets
/// reaches ImGui in the next frame.
[[nodiscard]] inline Status capture_studio(studio::StudioApp& app, const std::filesystem::path& png,
                                           const std::function<void(const studio::StudioView&)>& pointer = {},
                                           int last_frame = 4) {
  auto view = studio::make_studio_view(studio::window_textures());
  int frames = 0;
  auto ran = platform::run_gui_window(
      {"Korrimand Studio", 1340, 820, 940, 640, {}}, studio::setup_studio_style,
      [&](const platform::GuiEvents& events) {
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        if (pointer) pointer(view);
        auto answer = studio::studio_frame(app, view, events);
        answer.redraw_after = std::chrono::milliseconds(1);
        if (++frames == last_frame) {
          answer.capture = png;
          answer.close = true;
        }
        return answer;
      });
  // The window released its textures as it closed.
  view.faces.faces.clear();
  view.library_faces.clear();
  app.job.reset();
  return ran;
}

}  // namespace korrimand::test
