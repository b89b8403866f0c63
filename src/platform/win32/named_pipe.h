#pragma once
// Named pipes, shared by the virtual deck's line (deck_line_win32), the companion's opening of that line as
// a port (serial_win32) and the control channel (request_channel_win32). All handles here are
// overlapped, so every wait has a limit and can be given up. Only the win32 backends include this.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace korrimand::platform {

/// A handle closed when dropped; moving hands it on.
class PipeHandle {
 public:
  PipeHandle() = default;
  explicit PipeHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~PipeHandle() { reset(); }
  PipeHandle(PipeHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  PipeHandle& operator=(PipeHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  [[nodiscard]] HANDLE get() const { return handle_; }
  [[nodiscard]] explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

/// True for "\\.\pipe\..." (any case of "pipe"): a named pipe rather than a COM port.
[[nodiscard]] bool is_pipe_name(std::string_view name);

/// The part of a pipe's name after "\\.\pipe\".
[[nodiscard]] std::string_view pipe_leaf(std::string_view name);

/// The name of the four bytes where a virtual deck's line keeps the rate its other side set last:
/// a pipe has no line settings of its own, and the deck must see the 1200-baud touch.
[[nodiscard]] std::wstring line_rate_name(std::string_view pipe_name);

/// Writes `rate` into the line rate of the deck behind `pipe_name`, when that deck keeps one.
void set_line_rate(std::string_view pipe_name, std::uint32_t rate);

/// How an overlapped call ended: the bytes it moved and the error (0 when it succeeded;
/// ERROR_OPERATION_ABORTED when its time ran out and it was given up).
struct IoEnd {
  DWORD bytes = 0;
  DWORD error = 0;
};

/// Completes the overlapped call that returned `started` on `handle`, waiting at most `wait_ms` for
/// it and cancelling it after that. `overlapped.hEvent` must be a manual-reset event.
[[nodiscard]] IoEnd finish_io(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD wait_ms);

/// The milliseconds left until `deadline`, rounded up, 0 once it has passed.
[[nodiscard]] DWORD milliseconds_until(std::chrono::steady_clock::time_point deadline);

/// The errors of a pipe whose other end has closed or is closing.
[[nodiscard]] bool pipe_closed(DWORD code);

}  // namespace korrimand::platform
