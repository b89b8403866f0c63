#include "platform/gui_window.h"

// Studio's window on Linux: GLFW opens it with an OpenGL 3.0 context (GLSL 1.30, which Mesa's
// software renderer also offers under Xvfb), Dear ImGui's GLFW and OpenGL 3 backends drive it, and
// the loop sleeps in glfwWaitEventsTimeout between frames. Fontconfig names the fallback fonts.

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <fontconfig/fontconfig.h>

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8_path.h"
#include "platform/gui_opengl.h"
#include "platform/gui_redraw.h"

namespace korrimand::platform {
namespace {

// What GLFW last complained about: its functions only say that they failed.
std::string glfw_last_error;
// Textures need the window's context, current on this thread while the window runs.
bool glfw_window_running = false;
// What the window shows, to skip frames that would draw the same.
DrawnFrame glfw_drawn;

void remember_glfw_error(int /*code*/, const char* description) {
  glfw_last_error = description != nullptr ? description : "no reason given";
}

// Filled by GLFW's callbacks while the loop waits, handed to the next frame.
struct GlfwWindowState {
  GuiEvents events;
  // Where the pointer was last reported. During a drag from another program that program holds
  // the pointer, and the drop protocol's position messages are what move this.
  double cursor_x = 0;
  double cursor_y = 0;
  double drop_x = 0;
  double drop_y = 0;
  // Something happened since the last frame: draw one more at once so that its effects show (and
  // ImGui's windows, which take a frame to measure their content, settle after the first).
  bool input = true;
};

GlfwWindowState& glfw_state_of(GLFWwindow* window) {
  return *static_cast<GlfwWindowState*>(glfwGetWindowUserPointer(window));
}

// ImGui's GLFW backend calls these before its own handlers (it chains to callbacks installed
// earlier); motion has no callback there, since that backend reads the cursor each frame.
void install_glfw_callbacks(GLFWwindow* window) {
  glfwSetWindowCloseCallback(window, [](GLFWwindow* w) {
    // The frame decides: it may ask about unsaved changes first.
    glfwSetWindowShouldClose(w, GLFW_FALSE);
    glfw_state_of(w).events.close_requested = true;
    glfw_state_of(w).input = true;
  });
  glfwSetDropCallback(window, [](GLFWwindow* w, int count, const char** paths) {
    GlfwWindowState& state = glfw_state_of(w);
    for (int i = 0; i < count; ++i) state.events.dropped_files.push_back(path_from_utf8(paths[i]));
    state.drop_x = state.cursor_x;
    state.drop_y = state.cursor_y;
    state.input = true;
  });
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
    GlfwWindowState& state = glfw_state_of(w);
    state.cursor_x = x;
    state.cursor_y = y;
    state.input = true;
  });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { glfw_state_of(w).input = true; });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { glfw_state_of(w).input = true; });
  glfwSetKeyCallback(window, [](GLFWwindow* w, int, int, int, int) { glfw_state_of(w).input = true; });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned) { glfw_state_of(w).input = true; });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { glfw_state_of(w).input = true; });
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { glfw_state_of(w).input = true; });
  glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) { glfw_state_of(w).input = true; });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) {
    glfw_drawn.on_screen = false;
    glfw_state_of(w).input = true;
  });
}

// Everything the window set up, torn down in reverse on every way out.
struct GlfwSession {
  GLFWwindow* window = nullptr;
  bool glfw = false;
  bool imgui = false;
  bool imgui_glfw = false;
  bool imgui_opengl = false;

  GlfwSession() = default;
  GlfwSession(const GlfwSession&) = delete;
  GlfwSession& operator=(const GlfwSession&) = delete;
  ~GlfwSession() {
    glfw_window_running = false;
    if (imgui_opengl) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_glfw) ImGui_ImplGlfw_Shutdown();
    if (imgui) ImGui::DestroyContext();
    if (window != nullptr) glfwDestroyWindow(window);
    if (glfw) glfwTerminate();
  }
};

void glfw_sleep_until_input(std::chrono::milliseconds limit) {
  if (limit.count() <= 0) {
    glfwPollEvents();
  } else {
    glfwWaitEventsTimeout(std::chrono::duration<double>(limit).count());
  }
}

}  // namespace

Status run_gui_window(const GuiWindowSpec& spec, const std::function<void()>& setup,
                      const std::function<GuiFrameAnswer(const GuiEvents&)>& frame) {
  const auto cannot_open = [&](std::string cause) {
    return fail(wrap(Error{std::move(cause), nullptr}, fmt::format("cannot open the window \"{}\"", spec.title)));
  };
  GlfwWindowState state;  // outlives the window, whose callbacks write it
  GlfwSession session;
  glfw_last_error.clear();
  glfwSetErrorCallback(remember_glfw_error);
  if (glfwInit() != GLFW_TRUE) return cannot_open("cannot reach the window system: " + glfw_last_error);
  session.glfw = true;

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
  session.window = glfwCreateWindow(spec.width, spec.height, spec.title.c_str(), nullptr, nullptr);
  if (session.window == nullptr) return cannot_open("no OpenGL 3 window: " + glfw_last_error);
  GLFWwindow* window = session.window;
  glfwSetWindowSizeLimits(window, spec.min_width > 0 ? spec.min_width : GLFW_DONT_CARE,
                          spec.min_height > 0 ? spec.min_height : GLFW_DONT_CARE, GLFW_DONT_CARE, GLFW_DONT_CARE);
  const auto& icon = spec.icon;
  if (icon.width > 0 && icon.height > 0 &&
      icon.rgba.size() == static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
    GLFWimage image{icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())};
    glfwSetWindowIcon(window, 1, &image);
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  glfwSetWindowUserPointer(window, &state);
  install_glfw_callbacks(window);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  session.imgui = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program's files live in its data folder, nowhere else
  io.LogFilename = nullptr;
  session.imgui_glfw = ImGui_ImplGlfw_InitForOpenGL(window, true);
  if (!session.imgui_glfw) return cannot_open("Dear ImGui could not take the window");
  session.imgui_opengl = ImGui_ImplOpenGL3_Init("#version 130");
  if (!session.imgui_opengl) return cannot_open("no OpenGL 3 functions to draw with");
  glfw_window_running = true;
  glfw_drawn = {};

  setup();
  bool first = true;
  GuiFrameAnswer answer;
  for (;;) {
    if (!first) {
      const bool again = state.input;
      state.input = false;
      glfw_sleep_until_input(again ? std::chrono::milliseconds(0) : answer.redraw_after);
    }
    first = false;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    // Two frames within one tick of a coarse clock would hand ImGui a zero step, which it refuses.
    if (io.DeltaTime <= 0.0F) io.DeltaTime = 1e-4F;
    GuiEvents events = std::move(state.events);
    state.events = {};
    if (!events.dropped_files.empty()) {
      io.MousePos = ImVec2(static_cast<float>(state.drop_x), static_cast<float>(state.drop_y));
    }
    ImGui::NewFrame();
    answer = frame(events);
    ImGui::Render();
    if (!needs_drawing(glfw_drawn, *ImGui::GetDrawData()) && answer.capture.empty()) {
      if (answer.close) return {};
      continue;
    }

    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    if (auto drawn = draw_gui_frame(*ImGui::GetDrawData(), width, height, answer.capture); !drawn) return drawn;
    glfwSwapBuffers(window);
    if (answer.close) return {};
  }
}

void* create_gui_texture(int width, int height, std::span<const std::uint8_t> rgba) {
  if (!glfw_window_running || width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return nullptr;
  }
  glfw_drawn.on_screen = false;  // the name may be one just released, now with other pixels
  return upload_gui_texture(width, height, rgba);
}

void destroy_gui_texture(void* texture) {
  if (!glfw_window_running || texture == nullptr) return;
  release_gui_texture(texture);
}

std::vector<std::filesystem::path> fallback_font_candidates() {
  std::vector<std::filesystem::path> files;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return files;
  // The best match for the pattern, when it has what `fits` asks of it.
  const auto add_match = [&](const char* pattern_text, const auto& fits) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    if (pattern == nullptr) return;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && fits(match)) {
      const auto path = path_from_utf8(reinterpret_cast<const char*>(file));
      if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  };
  // Fontconfig answers every pattern with its nearest font, so each answer is checked for what
  // was asked: Japanese coverage (Noto Sans CJK on Debian), then DejaVu Sans itself.
  add_match("sans-serif:lang=ja", [](FcPattern* match) {
    FcLangSet* languages = nullptr;
    return FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
           FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
  });
  add_match("DejaVu Sans", [](FcPattern* match) {
    FcChar8* family = nullptr;
    return FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
           std::string_view(reinterpret_cast<const char*>(family)) == "DejaVu Sans";
  });
  FcConfigDestroy(config);
  return files;
}

}  // namespace korrimand::platform
