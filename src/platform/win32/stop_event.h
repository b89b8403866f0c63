#pragma once
// The event a stop request sets (stop_signals_win32.cpp), which every wait (wait_win32.cpp) also
// watches, so that a wait wakes however it raced the request.

#include <windows.h>

namespace korrimand::platform {

/// A manual-reset event, set by a stop request; null before `catch_stop_signals`.
[[nodiscard]] HANDLE stop_request_event();

}  // namespace korrimand::platform
