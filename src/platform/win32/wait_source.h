#pragma once
// What the win32 backend waits on: a handle that is signalled while its source is ready, or the
// waiting thread's window messages (the daemon channel's message-only window), which
// MsgWaitForMultipleObjectsEx watches beside the handles.

#include <windows.h>

#include "platform/wait.h"

namespace korrimand::platform {

struct WaitSource {
  HANDLE handle = nullptr;       ///< signalled while the source has something; null for none
  bool thread_messages = false;  ///< ready when a message arrives for a window of the waiting thread
};

}  // namespace korrimand::platform
