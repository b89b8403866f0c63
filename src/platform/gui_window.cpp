#include "platform/gui_window.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <chrono>
#include <string>
#include <utility>

#include "platform/gui_native_window.h"
#include "platform/gui_opengl.h"
#include "platform/gui_redraw.h"

namespace korrimand::platform {
namespace {

// Textures need the window's context, current on this thread while the window runs.
bool gui_window_running = false;
// What the window shows, to skip frames that would draw the same.
DrawnFrame gui_drawn;

// Dear ImGui on the window, torn down in reverse on every way out; the window outlives it.
struct ImGuiSession {
  NativeGuiWindow& window;
  bool context = false;
  bool platform = false;
  bool opengl = false;

  explicit ImGuiSession(NativeGuiWindow& on) : window(on) {}
  ImGuiSession(const ImGuiSession&) = delete;
  ImGuiSession& operator=(const ImGuiSession&) = delete;
  ~ImGuiSession() {
    gui_window_running = false;
    if (opengl) ImGui_ImplOpenGL3_Shutdown();
    if (platform) window.detach_imgui();
    if (context) ImGui::DestroyContext();
  }
};

Status start_imgui(ImGuiSession& session) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  session.context = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program's files live in its data folder, nowhere else
  io.LogFilename = nullptr;
  session.platform = session.window.attach_imgui();
  if (!session.platform) return fail("Dear ImGui could not take the window");
  session.opengl = ImGui_ImplOpenGL3_Init("#version 130");
  if (!session.opengl) return fail("no OpenGL 3 functions to draw with");
  return {};
}

// One frame built by `frame` and drawn when it shows something new; the frame's answer.
Result<GuiFrameAnswer> run_frame(NativeGuiWindow& window, const std::function<GuiFrameAnswer(const GuiEvents&)>& frame) {
  ImGuiIO& io = ImGui::GetIO();
  ImGui_ImplOpenGL3_NewFrame();
  window.begin_imgui_frame();
  // Two frames within one tick of a coarse clock would hand ImGui a zero step, which it refuses.
  if (io.DeltaTime <= 0.0F) io.DeltaTime = 1e-4F;
  NativeGuiEvents reported = window.take_events();
  // The program the files came from holds the real mouse meanwhile.
  if (!reported.events.dropped_files.empty()) io.MousePos = ImVec2(reported.drop_x, reported.drop_y);
  ImGui::NewFrame();
  GuiFrameAnswer answer = frame(reported.events);
  ImGui::Render();
  if (window.take_picture_lost()) gui_drawn.on_screen = false;
  if (!needs_drawing(gui_drawn, *ImGui::GetDrawData()) && answer.capture.empty()) return answer;
  const GuiDrawingSize size = window.drawing_size();
  if (auto drawn = draw_gui_frame(*ImGui::GetDrawData(), size.width, size.height, answer.capture); !drawn) {
    return std::unexpected(drawn.error());
  }
  window.present();
  return answer;
}

// The fonts made again at a new scale: ImGui's atlas emptied, filled by `setup`, uploaded anew.
void rescale(const GuiSetup& setup, float scale) {
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui::GetIO().Fonts->Clear();
  setup(scale);
  (void)ImGui_ImplOpenGL3_CreateFontsTexture();
  gui_drawn.on_screen = false;
}

}  // namespace

Status run_gui_window(const GuiWindowSpec& spec, const GuiSetup& setup,
                      const std::function<GuiFrameAnswer(const GuiEvents&)>& frame) {
  const auto cannot_open = [&](Error cause) {
    return fail(wrap(std::move(cause), fmt::format("cannot open the window \"{}\"", spec.title)));
  };
  auto window = open_native_gui_window(spec);
  if (!window) return cannot_open(window.error());
  ImGuiSession session(**window);
  if (auto started = start_imgui(session); !started) return cannot_open(started.error());
  gui_window_running = true;
  gui_drawn = {};
  (*window)->show();

  float scale = (*window)->content_scale();
  setup(scale);
  bool first = true;
  GuiFrameAnswer answer;
  for (;;) {
    // Input since the last frame asks for one more at once, so that its effects show (and ImGui's
    // windows, which take a frame to measure their content, settle after the first).
    const bool again = first || (*window)->take_input();
    (*window)->wait_for_input(again ? std::chrono::milliseconds(0) : answer.redraw_after);
    first = false;
    if (const float now = (*window)->content_scale(); now != scale) {
      scale = now;
      rescale(setup, scale);
    }
    auto framed = run_frame(**window, frame);
    if (!framed) return std::unexpected(framed.error());
    answer = std::move(*framed);
    if (answer.close) return {};
  }
}

namespace {

void* create_texture(int width, int height, std::span<const std::uint8_t> rgba, GuiSampling sampling) {
  if (!gui_window_running || width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return nullptr;
  }
  gui_drawn.on_screen = false;  // the name may be one just released, now with other pixels
  return upload_gui_texture(width, height, rgba, sampling);
}

}  // namespace

void* create_gui_texture(int width, int height, std::span<const std::uint8_t> rgba) {
  return create_texture(width, height, rgba, GuiSampling::smooth);
}

void* create_gui_pixel_texture(int width, int height, std::span<const std::uint8_t> rgba) {
  return create_texture(width, height, rgba, GuiSampling::pixels);
}

void destroy_gui_texture(void* texture) {
  if (!gui_window_running || texture == nullptr) return;
  release_gui_texture(texture);
}

}  // namespace korrimand::platform
