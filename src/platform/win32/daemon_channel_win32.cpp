// The hand-off through window messages. The daemon owns a message-only window of the class
// "KorrimandTray"; a named request is the registered window message of that name, posted; a tagged
// payload is WM_COPYDATA with the tag in dwData, sent with a time limit so that a hung daemon cannot
// hang the sender. The window's thread is the daemon's loop thread: it pumps its messages in
// `next_message`, and `wait_any` wakes it when one arrives.

#include "platform/daemon_channel.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <utility>

#include "platform/win32/wait_source.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

constexpr const wchar_t* window_class = L"KorrimandTray";
// A second daemon's start is posted like the requests, so the first can say it is already running.
constexpr std::array request_names = {handoff::sync_request, handoff::sync_all_request, handoff::flash_request,
                                     handoff::second_instance_request};

HWND find_daemon_window() { return FindWindowExW(HWND_MESSAGE, nullptr, window_class, nullptr); }

Status post_request(HWND window, const handoff::NamedRequest& request) {
  const UINT id = RegisterWindowMessageW(to_wide(request.name).c_str());
  if (id == 0) return fail_last_error("registering the window message {}", request.name);
  if (!PostMessageW(window, id, 0, 0)) return fail_last_error("posting {} to the daemon", request.name);
  return {};
}

Status send_payload(HWND window, const handoff::TaggedPayload& payload, std::chrono::steady_clock::time_point deadline) {
  if (payload.payload.size() > handoff::max_message_size) return fail("the message is too long for the daemon");
  COPYDATASTRUCT data{};
  data.dwData = payload.tag;
  data.cbData = static_cast<DWORD>(payload.payload.size());
  data.lpData = const_cast<char*>(payload.payload.data());  // only read, by the receiver's copy
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const auto limit = static_cast<UINT>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 1, 0x7FFFFFFF));
  DWORD_PTR answer = FALSE;
  if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, limit, &answer) ==
      0) {
    const DWORD code = GetLastError();
    // A hung window is given up on at once (SMTO_ABORTIFHUNG) with the same code as one that
    // answered late.
    if (code == ERROR_TIMEOUT || code == 0) return fail("the daemon did not answer in time");
    return fail(wrap(windows_error(code), "sending to the daemon"));
  }
  if (answer != TRUE) return fail("the deck daemon refused the message; its log says why");
  return {};
}

// A message the window procedure received, or why one was refused.
using Received = Result<handoff::Message>;

class WindowClientMessage final : public ClientMessage {
 public:
  explicit WindowClientMessage(handoff::Message message) : message_(std::move(message)) {}

  const handoff::Message& message() const override { return message_; }

  // WM_COPYDATA blocks its sender until the window procedure returns, and the procedure cannot wait
  // for the daemon's loop to handle the message. So the procedure answers as soon as it has looked at
  // the payload: TRUE once it is queued, FALSE for one the daemon does not know (queued as the error,
  // for the daemon's log). Nothing is left to tell the sender here.
  Status answer_handled() override { return {}; }
  Status answer_not_handled() override { return {}; }

 private:
  handoff::Message message_;
};

class WindowDaemonChannelServer final : public DaemonChannelServer {
 public:
  WindowDaemonChannelServer() { source_.thread_messages = true; }
  ~WindowDaemonChannelServer() override {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  WindowDaemonChannelServer(const WindowDaemonChannelServer&) = delete;
  WindowDaemonChannelServer& operator=(const WindowDaemonChannelServer&) = delete;

  Status open() {
    for (std::size_t index = 0; index < request_names.size(); ++index) {
      request_ids_[index] = RegisterWindowMessageW(to_wide(request_names[index]).c_str());
      if (request_ids_[index] == 0) return fail_last_error("registering the window message {}", request_names[index]);
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (auto registered = register_window_class(window_class, &WindowDaemonChannelServer::procedure); !registered) {
      return registered;
    }
    window_ = CreateWindowExW(0, window_class, L"Korrimand", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    if (window_ == nullptr) return fail_last_error("creating the daemon's message window");
    return {};
  }

  const WaitSource& wait_source() const override { return source_; }

  Result<std::unique_ptr<ClientMessage>> next_message() override {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (refused_ > 0) {
      const auto refused = std::exchange(refused_, 0);
      return fail("refused {} hand-off message(s): {} were waiting already", refused, handoff::max_waiting_messages);
    }
    if (received_.empty()) return std::unique_ptr<ClientMessage>{};
    Received next = std::move(received_.front());
    received_.pop_front();
    if (!next) return std::unexpected(next.error());
    return std::unique_ptr<ClientMessage>(std::make_unique<WindowClientMessage>(std::move(*next)));
  }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT id, WPARAM wparam, LPARAM lparam) {
    if (id == WM_NCCREATE) {
      const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* server = reinterpret_cast<WindowDaemonChannelServer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (server != nullptr) {
      if (id == WM_COPYDATA) return server->take_payload(*reinterpret_cast<const COPYDATASTRUCT*>(lparam));
      for (std::size_t index = 0; index < request_names.size(); ++index) {
        if (id == server->request_ids_[index]) {
          (void)server->keep(handoff::NamedRequest{std::string(request_names[index])});
          return 0;
        }
      }
    }
    return DefWindowProcW(window, id, wparam, lparam);
  }

  // The payload's bytes are the sender's and valid only during the call: they are copied.
  LRESULT take_payload(const COPYDATASTRUCT& data) {
    if (data.dwData > 0xFFFFFFFFu || data.cbData > handoff::max_message_size) {
      received_.emplace_back(fail("a hand-off client sent a WM_COPYDATA that is no message"));
      return FALSE;
    }
    std::string payload(static_cast<const char*>(data.lpData), data.cbData);
    handoff::Message message = handoff::TaggedPayload{static_cast<std::uint32_t>(data.dwData), std::move(payload)};
    if (auto known = handoff::check_known(message); !known) {
      received_.emplace_back(std::unexpected(known.error()));
      return FALSE;
    }
    return keep(std::move(message)) ? TRUE : FALSE;
  }

  // The sender is answered before the loop sees its message, so the window holds no more than the
  // daemon's queue can take; one more is refused, and counted for the daemon's log.
  bool keep(handoff::Message message) {
    if (received_.size() >= handoff::max_waiting_messages) {
      ++refused_;
      return false;
    }
    received_.emplace_back(std::move(message));
    return true;
  }

  HWND window_ = nullptr;
  WaitSource source_;
  std::array<UINT, request_names.size()> request_ids_{};
  std::deque<Received> received_;
  std::size_t refused_ = 0;
};

}  // namespace

Result<bool> daemon_listening() { return find_daemon_window() != nullptr; }

Result<Delivery> send_to_daemon(const handoff::Message& message, std::chrono::steady_clock::time_point deadline) {
  const HWND window = find_daemon_window();
  if (window == nullptr) return Delivery::no_daemon;
  Status sent = std::visit(
      [&](const auto& kind) -> Status {
        if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, handoff::NamedRequest>) {
          return post_request(window, kind);
        } else {
          return send_payload(window, kind, deadline);
        }
      },
      message);
  if (!sent) return std::unexpected(sent.error());
  return Delivery::delivered;
}

Result<std::unique_ptr<DaemonChannelServer>> listen_daemon_channel() {
  auto server = std::make_unique<WindowDaemonChannelServer>();
  if (auto opened = server->open(); !opened) return std::unexpected(opened.error());
  return std::unique_ptr<DaemonChannelServer>(std::move(server));
}

}  // namespace korrimand::platform
