/*
 * Tells pipe names from port names, writes a virtual deck's line rate into a shared four-byte
 * mapping named after the pipe's leaf, and completes overlapped pipe calls under a time limit.
 * Callers take the limit from milliseconds_until on a deadline, pass it with the started call's
 * result to finish_io, then test the error with pipe_closed.
 */
#include "platform/win32/named_pipe.h"

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {

bool is_pipe_name(std::string_view name) {
  constexpr std::string_view prefix = "\\\\.\\pipe\\";
  // At least one character must follow the prefix.
  if (name.size() <= prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), name.begin(), [](char wanted, char given) {
    // Only the given text is lowered, so "\\.\PIPE\deck" matches as well.
    return wanted == (given >= 'A' && given <= 'Z' ? static_cast<char>(given - 'A' + 'a') : given);
  });
}

// 9 is the prefix's length.
std::string_view pipe_leaf(std::string_view name) { return is_pipe_name(name) ? name.substr(9) : name; }

std::wstring line_rate_name(std::string_view pipe_name) {
  return L"Local\\Korrimand.line-rate." + to_wide(pipe_leaf(pipe_name));
}

void set_line_rate(std::string_view pipe_name, std::uint32_t rate) {
  const PipeHandle mapping(OpenFileMappingW(FILE_MAP_WRITE, FALSE, line_rate_name(pipe_name).c_str()));
  if (!mapping) return;  // a pipe that no virtual deck of ours serves
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(LONG));
  if (view == nullptr) return;
  InterlockedExchange(static_cast<volatile LONG*>(view), static_cast<LONG>(rate));
  UnmapViewOfFile(view);
}

IoEnd finish_io(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD wait_ms) {
  if (!started) {
    const DWORD code = GetLastError();
    if (code != ERROR_IO_PENDING) return {0, code};
  }
  // A call done at once needs no wait: under Wine each wait is a round trip to its server, which a
  // sync's thousands of small frames would each pay.
  if (!started && !HasOverlappedIoCompleted(&overlapped) && WaitForSingleObject(overlapped.hEvent, wait_ms) != WAIT_OBJECT_0) {
    // After cancelling, GetOverlappedResult's own wait lets the call end: ERROR_OPERATION_ABORTED,
    // or its real result if it finished first.
    CancelIoEx(handle, &overlapped);
  }
  DWORD bytes = 0;
  if (!GetOverlappedResult(handle, &overlapped, &bytes, TRUE)) return {bytes, GetLastError()};
  return {bytes, 0};
}

DWORD milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  // Capped below INFINITE so a distant deadline never waits forever; 1.2 ms left rounds up to 2.
  return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(left, 0, INFINITE - 1));
}

bool pipe_closed(DWORD code) {
  return code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED || code == ERROR_NO_DATA;
}

}  // namespace korrimand::platform
