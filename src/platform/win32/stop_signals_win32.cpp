#include "platform/stop_signals.h"

#include <windows.h>

#include <atomic>

#include "platform/win32/stop_event.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

std::atomic<bool> stop_flag{false};
std::atomic<HANDLE> stop_event{nullptr};

// Runs on a thread the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      stop_flag = true;
      SetEvent(stop_event.load());
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      stop_flag = true;
      SetEvent(stop_event.load());
      // The system ends the process as soon as this returns (or after about five seconds): staying
      // here gives the loop that time to finish; the process's own exit ends this thread.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

HANDLE stop_request_event() { return stop_event.load(); }

Status catch_stop_signals() {
  if (stop_event.load() == nullptr) {
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) return fail_last_error("creating the stop event");
    stop_event = event;
  }
  if (!SetConsoleCtrlHandler(on_console_event, TRUE)) return fail_last_error("catching stop requests");
  return {};
}

bool stop_requested() { return stop_flag.load(); }

}  // namespace korrimand::platform
