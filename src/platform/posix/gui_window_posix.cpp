#include "platform/gui_window.h"

// Studio's window on Linux: GLFW opens it with an OpenGL 3.0 context (GLSL 1.30, which Mesa's
// software renderer also offers under Xvfb), Dear ImGui's GLFW backend takes its input, and the loop
// sleeps in glfwWaitEventsTimeout between frames. Fontconfig names the fallback fonts.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <fontconfig/fontconfig.h>

#include <backends/imgui_impl_glfw.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8_path.h"
#include "platform/gui_native_window.h"
#include "platform/gui_scale.h"

namespace korrimand::platform {
namespace {

// What GLFW last complained about: its functions only say that they failed.
std::string glfw_last_error;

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
  float scale = 1;  // the display's, as the window was last sized for it
  bool input = true;
  bool picture_lost = false;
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
  glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float x_scale, float) {
    // Another monitor or a new desktop scale: the window keeps its size in the display's units.
    GlfwWindowState& state = glfw_state_of(w);
    const float scale = chosen_scale(x_scale);
    if (scale != state.scale) {
      int width = 0;
      int height = 0;
      glfwGetWindowSize(w, &width, &height);
      glfwSetWindowSize(w, scaled_pixels(width, scale / state.scale), scaled_pixels(height, scale / state.scale));
      state.scale = scale;
    }
    state.input = true;
  });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) {
    glfw_state_of(w).picture_lost = true;
    glfw_state_of(w).input = true;
  });
}

// The desktop's scale on the monitor a new window opens on (Xft.dpi / 96 on X11).
float primary_monitor_scale() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (monitor == nullptr) return 1;
  float x_scale = 1;
  float y_scale = 1;
  glfwGetMonitorContentScale(monitor, &x_scale, &y_scale);
  return x_scale;
}

// A GLFW window with its context current; the state outlives the window, whose callbacks write it.
class GlfwWindow final : public NativeGuiWindow {
 public:
  GlfwWindow() = default;
  GlfwWindow(const GlfwWindow&) = delete;
  GlfwWindow& operator=(const GlfwWindow&) = delete;
  ~GlfwWindow() override {
    if (window_ != nullptr) glfwDestroyWindow(window_);
    if (glfw_) glfwTerminate();
  }

  Status open(const GuiWindowSpec& spec) {
    glfw_last_error.clear();
    glfwSetErrorCallback(remember_glfw_error);
    if (glfwInit() != GLFW_TRUE) return fail("cannot reach the window system: {}", glfw_last_error);
    glfw_ = true;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    // Sized in the display's pixels, which X11 gives GLFW as they are: the scale is applied here.
    state_.scale = chosen_scale(primary_monitor_scale());
    const float scale = state_.scale;
    window_ = glfwCreateWindow(scaled_pixels(spec.width, scale), scaled_pixels(spec.height, scale), spec.title.c_str(),
                               nullptr, nullptr);
    if (window_ == nullptr) return fail("no OpenGL 3 window: {}", glfw_last_error);
    glfwSetWindowSizeLimits(window_, spec.min_width > 0 ? scaled_pixels(spec.min_width, scale) : GLFW_DONT_CARE,
                            spec.min_height > 0 ? scaled_pixels(spec.min_height, scale) : GLFW_DONT_CARE,
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
    const auto& icon = spec.icon;
    if (icon.width > 0 && icon.height > 0 &&
        icon.rgba.size() == static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
      GLFWimage image{icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())};
      glfwSetWindowIcon(window_, 1, &image);
    }
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(1);
    glfwSetWindowUserPointer(window_, &state_);
    install_glfw_callbacks(window_);
    return {};
  }

  bool attach_imgui() override { return ImGui_ImplGlfw_InitForOpenGL(window_, true); }
  void detach_imgui() override { ImGui_ImplGlfw_Shutdown(); }
  void show() override {}  // GLFW shows the window as it makes it
  bool take_input() override { return std::exchange(state_.input, false); }

  void wait_for_input(std::chrono::milliseconds limit) override {
    if (limit.count() <= 0) {
      glfwPollEvents();
    } else {
      glfwWaitEventsTimeout(std::chrono::duration<double>(limit).count());
    }
  }

  void begin_imgui_frame() override { ImGui_ImplGlfw_NewFrame(); }

  NativeGuiEvents take_events() override {
    return {std::exchange(state_.events, {}), static_cast<float>(state_.drop_x), static_cast<float>(state_.drop_y)};
  }

  bool take_picture_lost() override { return std::exchange(state_.picture_lost, false); }

  GuiDrawingSize drawing_size() override {
    GuiDrawingSize size;
    glfwGetFramebufferSize(window_, &size.width, &size.height);
    return size;
  }

  float content_scale() override { return state_.scale; }

  void present() override { glfwSwapBuffers(window_); }

 private:
  GlfwWindowState state_;
  GLFWwindow* window_ = nullptr;
  bool glfw_ = false;
};

}  // namespace

Result<std::unique_ptr<NativeGuiWindow>> open_native_gui_window(const GuiWindowSpec& spec) {
  auto window = std::make_unique<GlfwWindow>();
  if (auto opened = window->open(spec); !opened) return std::unexpected(opened.error());
  return window;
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
