#include "platform/tray.h"

// The tray icon through Shell_NotifyIconW. The icon needs a window for its callback message, and
// this backend makes its own (class "KorrimandTrayIcon") rather than sharing the daemon channel's
// "KorrimandTray", so the two backends stay independent. Unlike that one it is a hidden top-level
// window, not a message-only one: message-only windows receive no broadcasts, so "TaskbarCreated"
// would never reach it, and SetForegroundWindow, which the popup menu needs so that it closes when
// the user clicks elsewhere, wants a top-level window. It is never shown, so it is no visible window
// (foreground.h) either. Both windows belong to the daemon thread, which pumps them.

#include <windows.h>
#include <shellapi.h>

#include <deque>

#include "platform/win32/notify_area.h"
#include "platform/win32/wait_source.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

constexpr const wchar_t* window_class = L"KorrimandTrayIcon";
constexpr UINT callback_message = WM_APP + 1;
constexpr UINT icon_id = 1;
constexpr int connected_icon_resource = 1;
constexpr int disconnected_icon_resource = 2;
constexpr std::size_t most_queued_events = 32;  // more while the loop is away are dropped

// The full record of Windows Vista and later on 64 bits; a smaller one would lose the balloon icon.
static_assert(sizeof(NOTIFYICONDATAW) == 976);

// An icon of the program's resources at the small-icon size, else the system's application icon.
struct LoadedIcon {
  HICON handle = nullptr;
  bool owned = false;  // LoadImageW without LR_SHARED hands over a copy to destroy; the system's is shared
};

LoadedIcon load_icon(int resource) {
  const HICON loaded = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource),
                                                     IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), 0));
  if (loaded != nullptr) return {loaded, true};
  return {LoadIconW(nullptr, IDI_APPLICATION), false};
}

DWORD info_flags(BalloonIcon icon) {
  switch (icon) {
    case BalloonIcon::info: return NIIF_INFO;
    case BalloonIcon::warning: return NIIF_WARNING;
    case BalloonIcon::error: return NIIF_ERROR;
  }
  return NIIF_INFO;
}

class NotifyIconTray final : public Tray {
 public:
  NotifyIconTray() { source_.thread_messages = true; }
  ~NotifyIconTray() override {
    if (added_) {
      NOTIFYICONDATAW data = icon_data();
      Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (window_ != nullptr) DestroyWindow(window_);
    for (const auto& icon : {connected_icon_, disconnected_icon_}) {
      if (icon.owned) DestroyIcon(icon.handle);
    }
  }
  NotifyIconTray(const NotifyIconTray&) = delete;
  NotifyIconTray& operator=(const NotifyIconTray&) = delete;

  Status open() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (auto registered = register_window_class(window_class, &NotifyIconTray::procedure); !registered) {
      return registered;
    }
    SetLastError(ERROR_SUCCESS);  // Wine without a display driver fails here without saying why
    window_ = CreateWindowExW(0, window_class, L"Korrimand", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    if (window_ == nullptr && GetLastError() == ERROR_SUCCESS) {
      return fail("creating the tray icon's window: the system gave no reason (no display?)");
    }
    if (window_ == nullptr) return fail_last_error("creating the tray icon's window");
    // Left at 0 when it fails: the message then goes unrecognised.
    taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    connected_icon_ = load_icon(connected_icon_resource);
    disconnected_icon_ = load_icon(disconnected_icon_resource);
    return {};
  }

  const WaitSource& wait_source() const override { return source_; }

  Status show(bool connected, std::string_view tooltip) override {
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = callback_message;
    data.hIcon = connected ? connected_icon_.handle : disconnected_icon_.handle;
    copy_cut(data.szTip, to_wide(tooltip));
    if (added_) {
      if (Shell_NotifyIconW(NIM_MODIFY, &data)) return {};
      added_ = false;  // the area lost it: the next call adds it again
      return fail("tray icon could not be updated in the notification area");
    }
    // "TaskbarCreated" also comes when nothing was lost (Windows sends it on a DPI change; Wine's
    // area keeps its icons): the add of an icon the area holds fails, and a modify finds it.
    if (!Shell_NotifyIconW(NIM_ADD, &data) && !Shell_NotifyIconW(NIM_MODIFY, &data)) {
      return fail("tray icon could not be registered with the notification area");
    }
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);  // an older shell keeps the old callbacks, which open the menu too
    added_ = true;
    return {};
  }

  // Windows builds the menu when it opens (pop_up_menu), from the items it is given then.
  void set_menu(const std::vector<TrayMenuItem>& items) override { menu_ = items; }

  int pop_up_menu(const std::vector<TrayMenuItem>& items) override {
    auto menu = build_popup_menu(items);
    if (!menu) return 0;
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks elsewhere; the WM_NULL
    // afterwards makes the switch back happen at once (the documented TrackPopupMenu pattern).
    SetForegroundWindow(window_);
    const BOOL chosen = TrackPopupMenu(*menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window_, nullptr);
    PostMessageW(window_, WM_NULL, 0, 0);
    DestroyMenu(*menu);
    return static_cast<int>(chosen);
  }

  Status balloon(std::string_view title, std::string_view text, BalloonIcon icon) override {
    NOTIFYICONDATAW data = icon_data();
    data.uFlags = NIF_INFO;
    copy_cut(data.szInfoTitle, to_wide(title));
    copy_cut(data.szInfo, to_wide(text));
    data.dwInfoFlags = info_flags(icon);
    if (!Shell_NotifyIconW(NIM_MODIFY, &data)) return fail("the notification area did not take the balloon");
    return {};
  }

  std::vector<TrayEvent> take_events() override {
    // Only this window's messages: the daemon channel pumps its own window, and messages sent from
    // other threads are delivered by either pump.
    MSG message{};
    while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    std::vector<TrayEvent> taken(events_.begin(), events_.end());
    events_.clear();
    return taken;
  }

 private:
  NOTIFYICONDATAW icon_data() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = icon_id;
    return data;
  }

  void queue(TrayEvent::Kind kind) {
    if (events_.size() < most_queued_events) events_.push_back(TrayEvent{kind, 0});
  }

  static LRESULT CALLBACK procedure(HWND window, UINT id, WPARAM wparam, LPARAM lparam) {
    if (id == WM_NCCREATE) {
      const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* tray = reinterpret_cast<NotifyIconTray*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (tray != nullptr) {
      if (id == callback_message) {
        if (callback_opens_menu(lparam)) tray->queue(TrayEvent::Kind::open_menu);
        return 0;
      }
      if (tray->taskbar_created_ != 0 && id == tray->taskbar_created_) {
        tray->added_ = false;  // the new area knows no icon
        tray->queue(TrayEvent::Kind::area_restarted);
        return 0;
      }
    }
    return DefWindowProcW(window, id, wparam, lparam);
  }

  HWND window_ = nullptr;
  WaitSource source_;
  UINT taskbar_created_ = 0;
  LoadedIcon connected_icon_;
  LoadedIcon disconnected_icon_;
  bool added_ = false;
  std::vector<TrayMenuItem> menu_;
  std::deque<TrayEvent> events_;
};

}  // namespace

Result<std::unique_ptr<Tray>> open_tray() {
  auto tray = std::make_unique<NotifyIconTray>();
  if (auto opened = tray->open(); !opened) return std::unexpected(opened.error());
  return std::unique_ptr<Tray>(std::move(tray));
}

}  // namespace korrimand::platform
