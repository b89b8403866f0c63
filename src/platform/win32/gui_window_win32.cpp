#include "platform/gui_window.h"

// Studio's window on Windows: a window of class "KorrimandStudio" with the program's icon, an
// OpenGL 3.0 context made through WGL (GLSL 1.30 for ImGui's OpenGL 3 backend), Dear ImGui's Win32
// backend for its input, and MsgWaitForMultipleObjectsEx to sleep in between frames.
// Files come through DragAcceptFiles and WM_DROPFILES; WM_CLOSE is handed to the frame.

#include <windows.h>  // before the headers that build on it

#include <GL/gl.h>
#include <shellapi.h>

#include <backends/imgui_impl_win32.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/utf8_path.h"
#include "platform/gui_native_window.h"
#include "platform/gui_scale.h"
#include "platform/system.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

// Declared by the backend's header only under "#if 0", so that it needs no <windows.h>.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message, WPARAM w, LPARAM l);

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0  // Windows 8.1 on; older headers stop before it
#endif

namespace korrimand::platform {
namespace {

constexpr const wchar_t* studio_window_class = L"KorrimandStudio";
constexpr DWORD studio_window_style = WS_OVERLAPPEDWINDOW;
constexpr int program_icon_resource = 1;

// WGL_ARB_create_context, asked for by name: the system's headers do not carry it.
constexpr int wgl_context_major_version = 0x2091;
constexpr int wgl_context_minor_version = 0x2092;
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

// Filled by the window procedure while the loop waits, handed to the next frame.
struct Win32WindowState {
  GuiEvents events;
  POINT drop_point{};
  int min_width = 0;  // the drawing area's at scale 1
  int min_height = 0;
  float scale = 1;  // the monitor's, as the window was last sized for it
  bool input = true;
  bool picture_lost = false;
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

// The whole window's size for a drawing area of `width` x `height`.
SIZE outer_size(int width, int height) {
  RECT rect{0, 0, width, height};
  AdjustWindowRectEx(&rect, studio_window_style, FALSE, 0);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// A move to a monitor of another DPI: the window takes the size Windows suggests for it there, unless
// KORRIMAND_SCALE holds the scale where it is.
void follow_new_dpi(HWND window, Win32WindowState& state, WPARAM w, LPARAM l) {
  const float scale = chosen_scale(scale_of_dpi(LOWORD(w)));
  if (scale == state.scale) return;
  state.scale = scale;
  state.input = true;
  const auto* suggested = reinterpret_cast<const RECT*>(l);
  SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK studio_window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  Win32WindowState* state = win32_state_of(window);
  if (state != nullptr && is_input_message(message)) state->input = true;
  if (state != nullptr && (message == WM_PAINT || message == WM_SIZE)) state->picture_lost = true;
  if (ImGui_ImplWin32_WndProcHandler(window, message, w, l) != 0) return 1;
  switch (message) {
    case WM_GETMINMAXINFO:
      // Also the first message of all, before WM_NCCREATE hands the state over.
      if (state != nullptr) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(l);
        const SIZE smallest = outer_size(scaled_pixels(state->min_width, state->scale),
                                         scaled_pixels(state->min_height, state->scale));
        limits->ptMinTrackSize.x = state->min_width > 0 ? smallest.cx : 0;
        limits->ptMinTrackSize.y = state->min_height > 0 ? smallest.cy : 0;
        return 0;
      }
      break;
    case WM_DPICHANGED:
      if (state != nullptr) {
        follow_new_dpi(window, *state, w, l);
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

// Windows scales nothing for the window: Studio draws at each monitor's own DPI and hears of a move
// to another (WM_DPICHANGED). Per-monitor awareness v2 where the system has it (Windows 10 1703 on),
// else the best ImGui's backend finds.
void follow_monitor_dpi() {
  using SetAwarenessContext = BOOL(WINAPI*)(HANDLE);
  const auto per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
  const auto set_context = reinterpret_cast<SetAwarenessContext>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  // Refused also when the awareness is set already (a second window in the process): nothing to do then.
  if (set_context != nullptr && (set_context(per_monitor_v2) != FALSE || GetLastError() == ERROR_ACCESS_DENIED)) return;
  ImGui_ImplWin32_EnableDpiAwareness();
}

// The scale of the primary monitor, where a window opened at CW_USEDEFAULT appears.
float primary_monitor_scale() {
  return ImGui_ImplWin32_GetDpiScaleForMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

// The window and its OpenGL context, torn down in reverse on every way out.
struct Win32Session {
  HWND window = nullptr;
  HDC device = nullptr;
  HGLRC context = nullptr;

  Win32Session() = default;
  Win32Session(const Win32Session&) = delete;
  Win32Session& operator=(const Win32Session&) = delete;
  ~Win32Session() {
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

// The Win32 window with its WGL context current; the state outlives the window, whose procedure
// writes it.
class Win32Window final : public NativeGuiWindow {
 public:
  Status open(const GuiWindowSpec& spec) {
    if (auto registered = register_studio_class(); !registered) return registered;
    follow_monitor_dpi();
    state_.scale = chosen_scale(primary_monitor_scale());
    const SIZE initial = outer_size(scaled_pixels(spec.width, state_.scale), scaled_pixels(spec.height, state_.scale));
    state_.min_width = std::max(spec.min_width, 0);
    state_.min_height = std::max(spec.min_height, 0);
    session_.window =
        CreateWindowExW(0, studio_window_class, to_wide(spec.title).c_str(), studio_window_style, CW_USEDEFAULT,
                        CW_USEDEFAULT, initial.cx, initial.cy, nullptr, nullptr, GetModuleHandleW(nullptr), &state_);
    if (session_.window == nullptr) return std::unexpected(windows_error(GetLastError()));
    session_.device = GetDC(session_.window);
    if (session_.device == nullptr) return fail("the window has no device context");
    if (auto context = create_opengl_context(session_); !context) return context;
    DragAcceptFiles(session_.window, TRUE);
    return {};
  }

  bool attach_imgui() override { return ImGui_ImplWin32_Init(session_.window); }
  void detach_imgui() override { ImGui_ImplWin32_Shutdown(); }

  void show() override {
    ShowWindow(session_.window, SW_SHOWDEFAULT);
    UpdateWindow(session_.window);
  }

  bool take_input() override { return std::exchange(state_.input, false); }

  void wait_for_input(std::chrono::milliseconds limit) override {
    if (limit.count() > 0) win32_sleep_until_input(limit);
    pump_messages(state_);
  }

  void begin_imgui_frame() override { ImGui_ImplWin32_NewFrame(); }

  NativeGuiEvents take_events() override {
    return {std::exchange(state_.events, {}), static_cast<float>(state_.drop_point.x),
            static_cast<float>(state_.drop_point.y)};
  }

  bool take_picture_lost() override { return std::exchange(state_.picture_lost, false); }

  GuiDrawingSize drawing_size() override {
    RECT client{};
    GetClientRect(session_.window, &client);
    return {client.right - client.left, client.bottom - client.top};
  }

  float content_scale() override { return state_.scale; }

  void present() override { SwapBuffers(session_.device); }

 private:
  Win32WindowState state_;
  Win32Session session_;
};

}  // namespace

Result<std::unique_ptr<NativeGuiWindow>> open_native_gui_window(const GuiWindowSpec& spec) {
  auto window = std::make_unique<Win32Window>();
  if (auto opened = window->open(spec); !opened) return std::unexpected(opened.error());
  return window;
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
