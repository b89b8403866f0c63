#include "platform/gui_window.h"

// Studio's window on Windows: a window of class "KorrimandStudio" with the program's icon, an
// OpenGL 3.0 context made through WGL (GLSL 1.30 for ImGui's OpenGL 3 backend), Dear ImGui's Win32
// and OpenGL 3 backends, and a loop that sleeps in MsgWaitForMultipleObjectsEx between frames.
// Files come through DragAcceptFiles and WM_DROPFILES; WM_CLOSE is handed to the frame.

#include <windows.h>  // before the headers that build on it

#include <GL/gl.h>
#include <shellapi.h>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_win32.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/utf8_path.h"
#include "platform/gui_opengl.h"
#include "platform/gui_redraw.h"
#include "platform/system.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

// Declared by the backend's header only under "#if 0", so that it needs no <windows.h>.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message, WPARAM w, LPARAM l);

namespace korrimand::platform {
namespace {

constexpr const wchar_t* studio_window_class = L"KorrimandStudio";
constexpr DWORD studio_window_style = WS_OVERLAPPEDWINDOW;
constexpr int program_icon_resource = 1;

// WGL_ARB_create_context, asked for by name: the system's headers do not carry it.
constexpr int wgl_context_major_version = 0x2091;
constexpr int wgl_context_minor_version = 0x2092;
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

// Textures need the window's context, current on this thread while the window runs.
bool win32_window_running = false;
// What the window shows, to skip frames that would draw the same.
DrawnFrame win32_drawn;

// Filled by the window procedure while the loop waits, handed to the next frame.
struct Win32WindowState {
  GuiEvents events;
  POINT drop_point{};
  int min_width = 0;  // the whole window's, frame included
  int min_height = 0;
  // Something happened since the last frame: draw one more at once so that its effects show (and
  // ImGui's windows, which take a frame to measure their content, settle after the first).
  bool input = true;
};

Win32WindowState* win32_state_of(HWND window) {
  return reinterpret_cast<Win32WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool is_input_message(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_SIZE || message == WM_PAINT ||
         message == WM_MOUSELEAVE;
}

void take_dropped_files(Win32WindowState& state, HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(copied);
    if (!name.empty()) state.events.dropped_files.emplace_back(name);
  }
  DragQueryPoint(drop, &state.drop_point);
  DragFinish(drop);
}

LRESULT CALLBACK studio_window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  Win32WindowState* state = win32_state_of(window);
  if (state != nullptr && is_input_message(message)) state->input = true;
  if (message == WM_PAINT || message == WM_SIZE) win32_drawn.on_screen = false;
  if (ImGui_ImplWin32_WndProcHandler(window, message, w, l) != 0) return 1;
  switch (message) {
    case WM_GETMINMAXINFO:
      // Also the first message of all, before WM_NCCREATE hands the state over.
      if (state != nullptr) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(l);
        limits->ptMinTrackSize.x = state->min_width;
        limits->ptMinTrackSize.y = state->min_height;
        return 0;
      }
      break;
    case WM_CLOSE:
      // The frame decides: it may ask about unsaved changes first.
      if (state != nullptr) {
        state->events.close_requested = true;
        state->input = true;
      }
      return 0;
    case WM_DROPFILES:
      if (state != nullptr) {
        take_dropped_files(*state, reinterpret_cast<HDROP>(w));
        state->input = true;
      } else {
        DragFinish(reinterpret_cast<HDROP>(w));
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// The whole window's size for a drawing area of `width` x `height`.
SIZE outer_size(int width, int height) {
  RECT rect{0, 0, width, height};
  AdjustWindowRectEx(&rect, studio_window_style, FALSE, 0);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

HICON program_icon(int size_metric_x, int size_metric_y) {
  // LR_SHARED: the system keeps one copy for the module; the class may outlive one window.
  const auto icon =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(program_icon_resource), IMAGE_ICON,
                                    GetSystemMetrics(size_metric_x), GetSystemMetrics(size_metric_y), LR_SHARED));
  return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

Status register_studio_class() {
  WNDCLASSEXW studio_class{};
  studio_class.cbSize = sizeof studio_class;
  studio_class.style = CS_OWNDC;  // the OpenGL context keeps the window's device context
  studio_class.lpfnWndProc = studio_window_procedure;
  studio_class.hInstance = GetModuleHandleW(nullptr);
  studio_class.hIcon = program_icon(SM_CXICON, SM_CYICON);
  studio_class.hIconSm = program_icon(SM_CXSMICON, SM_CYSMICON);
  studio_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  studio_class.lpszClassName = studio_window_class;
  if (RegisterClassExW(&studio_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return fail_last_error("registering the window class {}", to_utf8(studio_window_class));
  }
  return {};
}

// The major version at the start of glGetString(GL_VERSION) ("4.5 (Compatibility Profile) Mesa"),
// 0 when there is none.
int opengl_major_version() {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0;
  int minor = 0;
  return text != nullptr && std::sscanf(text, "%d.%d", &major, &minor) == 2 ? major : 0;
}

// Everything the window set up, torn down in reverse on every way out.
struct Win32Session {
  HWND window = nullptr;
  HDC device = nullptr;
  HGLRC context = nullptr;
  bool imgui = false;
  bool imgui_win32 = false;
  bool imgui_opengl = false;

  Win32Session() = default;
  Win32Session(const Win32Session&) = delete;
  Win32Session& operator=(const Win32Session&) = delete;
  ~Win32Session() {
    win32_window_running = false;
    if (imgui_opengl) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_win32) ImGui_ImplWin32_Shutdown();
    if (imgui) ImGui::DestroyContext();
    if (context != nullptr) {
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(context);
    }
    if (device != nullptr) ReleaseDC(window, device);
    if (window != nullptr) DestroyWindow(window);
  }
};

// An OpenGL 3.0 context on the window's device context: a first, legacy context is needed anyway to
// reach wglCreateContextAttribsARB; without that function the legacy one serves when it is 3.0 or later.
Status create_opengl_context(Win32Session& session) {
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cAlphaBits = 8;
  format.iLayerType = PFD_MAIN_PLANE;
  const int chosen = ChoosePixelFormat(session.device, &format);
  if (chosen == 0) return fail_last_error("no OpenGL pixel format for the window");
  if (SetPixelFormat(session.device, chosen, &format) == FALSE)
    return fail_last_error("no OpenGL pixel format for the window");
  HGLRC legacy = wglCreateContext(session.device);
  if (legacy == nullptr) return fail_last_error("no OpenGL context");
  wglMakeCurrent(session.device, legacy);
  const auto create =
      reinterpret_cast<CreateContextAttribs>(reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  if (create != nullptr) {
    const int attributes[] = {wgl_context_major_version, 3, wgl_context_minor_version, 0, 0};
    if (HGLRC modern = create(session.device, nullptr, attributes); modern != nullptr) {
      wglMakeCurrent(session.device, modern);
      wglDeleteContext(legacy);
      session.context = modern;
      return {};
    }
  }
  session.context = legacy;
  if (const int major = opengl_major_version(); major < 3) {
    return fail("no OpenGL 3 context: the driver offers OpenGL {}",
                major > 0 ? std::to_string(major) : "of no version");
  }
  return {};
}

void win32_sleep_until_input(std::chrono::milliseconds limit) {
  const auto millis = std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, INFINITE - 1);
  // MWMO_INPUTAVAILABLE: messages already in the queue count too, not only ones arriving later.
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(millis), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void pump_messages(Win32WindowState& state) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      state.events.close_requested = true;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

Status run_gui_window(const GuiWindowSpec& spec, const std::function<void()>& setup,
                      const std::function<GuiFrameAnswer(const GuiEvents&)>& frame) {
  const auto cannot_open = [&](Error cause) {
    return fail(wrap(std::move(cause), fmt::format("cannot open the window \"{}\"", spec.title)));
  };
  if (auto registered = register_studio_class(); !registered) return cannot_open(registered.error());
  Win32WindowState state;  // outlives the window, whose procedure writes it
  const SIZE initial = outer_size(spec.width, spec.height);
  const SIZE smallest = outer_size(spec.min_width, spec.min_height);
  state.min_width = spec.min_width > 0 ? smallest.cx : 0;
  state.min_height = spec.min_height > 0 ? smallest.cy : 0;

  Win32Session session;
  session.window =
      CreateWindowExW(0, studio_window_class, to_wide(spec.title).c_str(), studio_window_style, CW_USEDEFAULT,
                      CW_USEDEFAULT, initial.cx, initial.cy, nullptr, nullptr, GetModuleHandleW(nullptr), &state);
  if (session.window == nullptr) return cannot_open(windows_error(GetLastError()));
  session.device = GetDC(session.window);
  if (session.device == nullptr) return cannot_open(make_error("the window has no device context"));
  if (auto context = create_opengl_context(session); !context) return cannot_open(context.error());
  DragAcceptFiles(session.window, TRUE);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  session.imgui = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program's files live in its data folder, nowhere else
  io.LogFilename = nullptr;
  session.imgui_win32 = ImGui_ImplWin32_Init(session.window);
  if (!session.imgui_win32) return cannot_open(make_error("Dear ImGui could not take the window"));
  session.imgui_opengl = ImGui_ImplOpenGL3_Init("#version 130");
  if (!session.imgui_opengl) return cannot_open(make_error("no OpenGL 3 functions to draw with"));
  win32_window_running = true;
  win32_drawn = {};
  ShowWindow(session.window, SW_SHOWDEFAULT);
  UpdateWindow(session.window);

  setup();
  bool first = true;
  GuiFrameAnswer answer;
  for (;;) {
    if (!first) {
      const bool again = state.input;
      state.input = false;
      win32_sleep_until_input(again ? std::chrono::milliseconds(0) : answer.redraw_after);
    }
    first = false;
    pump_messages(state);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplWin32_NewFrame();
    // Two frames within one tick of a coarse clock would hand ImGui a zero step, which it refuses.
    if (io.DeltaTime <= 0.0F) io.DeltaTime = 1e-4F;
    GuiEvents events = std::move(state.events);
    state.events = {};
    if (!events.dropped_files.empty()) {
      io.MousePos = ImVec2(static_cast<float>(state.drop_point.x), static_cast<float>(state.drop_point.y));
    }
    ImGui::NewFrame();
    answer = frame(events);
    ImGui::Render();
    if (!needs_drawing(win32_drawn, *ImGui::GetDrawData()) && answer.capture.empty()) {
      if (answer.close) return {};
      continue;
    }

    RECT client{};
    GetClientRect(session.window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (auto drawn = draw_gui_frame(*ImGui::GetDrawData(), width, height, answer.capture); !drawn) return drawn;
    SwapBuffers(session.device);
    if (answer.close) return {};
  }
}

void* create_gui_texture(int width, int height, std::span<const std::uint8_t> rgba) {
  if (!win32_window_running || width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return nullptr;
  }
  win32_drawn.on_screen = false;  // the name may be one just released, now with other pixels
  return upload_gui_texture(width, height, rgba);
}

void destroy_gui_texture(void* texture) {
  if (!win32_window_running || texture == nullptr) return;
  release_gui_texture(texture);
}

std::vector<std::filesystem::path> fallback_font_candidates() {
  const std::filesystem::path fonts = path_from_utf8(environment_variable("WINDIR").value_or("C:\\Windows")) / "Fonts";
  // One Japanese font (each is large, and any one has the kana and kanji), then the symbols font
  // for the arrows and pointers a Japanese font may lack.
  std::vector<std::filesystem::path> files;
  for (const auto* name : {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc"}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(fonts / name, error)) {
      files.push_back(fonts / name);
      break;
    }
  }
  files.push_back(fonts / "seguisym.ttf");
  return files;
}

}  // namespace korrimand::platform
