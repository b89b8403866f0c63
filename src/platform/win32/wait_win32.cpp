#include "platform/wait.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/stop_event.h"
#include "platform/win32/wait_source.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

// Windows waits in whole milliseconds; rounding up keeps a timeout from ending early.
DWORD milliseconds_for(std::chrono::microseconds timeout) {
  const auto micros = std::max<std::chrono::microseconds::rep>(timeout.count(), 0);
  const auto millis = (micros + 999) / 1000;
  return static_cast<DWORD>(std::min<std::chrono::microseconds::rep>(millis, INFINITE - 1));
}

// Sources must stay signalled while ready (manual-reset events): this look would spend an
// auto-reset event's signal.
bool ready_now(const WaitSource& source) {
  if (source.handle != nullptr && WaitForSingleObject(source.handle, 0) == WAIT_OBJECT_0) return true;
  MSG message;
  return source.thread_messages && PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

}  // namespace

Result<ReadySources> wait_any(std::span<const Waitable* const> sources, std::chrono::microseconds timeout) {
  // The wait takes each handle once, and at most 63 of them beside the message queue.
  std::vector<HANDLE> handles;
  bool messages = false;
  for (const Waitable* source : sources) {
    if (source == nullptr) continue;
    const WaitSource& waited = source->wait_source();
    messages = messages || waited.thread_messages;
    if (waited.handle != nullptr && std::find(handles.begin(), handles.end(), waited.handle) == handles.end()) {
      handles.push_back(waited.handle);
    }
  }
  if (const HANDLE stop = stop_request_event()) handles.push_back(stop);
  if (handles.size() >= MAXIMUM_WAIT_OBJECTS) return fail("waiting: more than {} sources", MAXIMUM_WAIT_OBJECTS - 1);

  const DWORD millis = milliseconds_for(timeout);
  if (messages) {
    // MWMO_INPUTAVAILABLE: messages already in the queue count too, not only ones arriving later.
    const DWORD woke = MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.data(), millis,
                                                   QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_FAILED) return fail_last_error("waiting");
  } else if (handles.empty()) {
    Sleep(millis);
  } else {
    const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, millis);
    if (woke == WAIT_FAILED) return fail_last_error("waiting");
  }
  ReadySources ready(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    ready[i] = sources[i] != nullptr && ready_now(sources[i]->wait_source());
  }
  return ready;
}

}  // namespace korrimand::platform
