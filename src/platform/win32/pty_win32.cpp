// The virtual deck's line on Windows: the server end of a named pipe, which the companion opens by its
// name as it would a COM port (serial_win32 knows pipe names). Windows has no pseudo-terminal that a
// program can open as a port, and a pipe carries bytes both ways unchanged as a raw terminal does.
//
// A thread of the line's own keeps the pipe listening and reads it, as the kernel keeps a
// pseudo-terminal: the companion's closing the port is no hang-up (the thread listens again at once,
// so the next opener finds the line free), and what it writes is taken into the line's buffer
// whenever the deck is not holding it, whatever the deck's loop is doing.

#include "platform/pty.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/named_pipe.h"
#include "platform/win32/wait_source.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

// The pipe's own buffer each way, as small as a terminal's: a deck that stops reading soon makes the
// other side's writes wait.
constexpr DWORD pipe_buffer = 4096;
// What the line takes in before the deck reads it; beyond it the thread stops reading the pipe.
constexpr std::size_t line_buffer = 64 * 1024;
constexpr std::uint32_t initial_rate = 115200;

std::uint32_t standard_rate(std::uint32_t rate) {
  constexpr std::array rates = {1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u, 230400u};
  for (const auto standard : rates) {
    if (rate == standard) return rate;
  }
  return 0;
}

class PipeTerminal final : public PseudoTerminal {
 public:
  PipeTerminal(std::string device, PipeHandle pipe, PipeHandle rate_mapping, volatile LONG* rate)
      : device_(std::move(device)), pipe_(std::move(pipe)), rate_mapping_(std::move(rate_mapping)), rate_(rate),
        ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        read_done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), write_done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    source_.handle = ready_.get();
  }
  ~PipeTerminal() override {
    if (reader_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      SetEvent(wake_.get());
      reader_.join();
    }
    UnmapViewOfFile(const_cast<LONG*>(rate_));
  }
  PipeTerminal(const PipeTerminal&) = delete;
  PipeTerminal& operator=(const PipeTerminal&) = delete;

  [[nodiscard]] bool made() const { return ready_ && wake_ && read_done_ && write_done_; }
  void start() { reader_ = std::thread([this] { take_in(); }); }

  const std::string& device() const override { return device_; }

  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    const std::lock_guard lock(mutex_);
    const bool was_full = inbox_.size() >= line_buffer;
    const std::size_t taken = std::min(into.size(), inbox_.size());
    std::copy_n(inbox_.begin(), taken, into.begin());
    inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(taken));
    if (inbox_.empty()) ResetEvent(ready_.get());
    if (was_full && inbox_.size() < line_buffer) SetEvent(wake_.get());
    return taken;
  }

  Status write(std::span<const std::uint8_t> bytes) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!bytes.empty()) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = write_done_.get();
      const BOOL started = WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped);
      const IoEnd end = finish_io(pipe_.get(), overlapped, started, milliseconds_until(deadline));
      bytes = bytes.subspan(std::min<std::size_t>(end.bytes, bytes.size()));
      if (end.error == 0) continue;
      // Nobody holds the port (or its holder just let go): a board's bytes to a closed port are lost.
      if (end.error == ERROR_PIPE_LISTENING || pipe_closed(end.error)) return {};
      if (end.error == ERROR_OPERATION_ABORTED) return fail("writing {}: the other side is not reading", device_);
      return fail(wrap(windows_error(end.error), fmt::format("writing {}", device_)));
    }
    return {};
  }

  std::uint32_t line_rate() const override {
    return standard_rate(static_cast<std::uint32_t>(InterlockedCompareExchange(rate_, 0, 0)));
  }

  // The thread stops reading the pipe: the other side's writes fill its buffer and then wait, as
  // they do on a pseudo-terminal whose output is stopped.
  Status hold_other_side(bool held) override {
    {
      const std::lock_guard lock(mutex_);
      held_ = held;
    }
    SetEvent(wake_.get());
    return {};
  }

  const WaitSource& wait_source() const override { return source_; }

 private:
  enum class Pending { nothing, connecting, reading };

  // The reading thread: listens, reads, and listens again when the other side lets go.
  void take_in() {
    std::vector<std::uint8_t> chunk(pipe_buffer);
    OVERLAPPED overlapped{};
    Pending pending = Pending::nothing;
    bool connected = false;
    for (;;) {
      bool stop = false;
      bool may_read = false;
      {
        const std::lock_guard lock(mutex_);
        stop = stopping_;
        may_read = !held_ && inbox_.size() < line_buffer;
      }
      if (stop || (pending == Pending::reading && !may_read)) {
        if (pending != Pending::nothing) CancelIoEx(pipe_.get(), &overlapped);
      } else if (pending == Pending::nothing) {
        overlapped = OVERLAPPED{};
        overlapped.hEvent = read_done_.get();
        if (!connected) {
          if (ConnectNamedPipe(pipe_.get(), &overlapped) || GetLastError() == ERROR_PIPE_CONNECTED) {
            connected = true;
            continue;
          }
          const DWORD code = GetLastError();
          if (code == ERROR_IO_PENDING) {
            pending = Pending::connecting;
          } else {
            // The last holder came and went before we listened again; a pipe that cannot listen at
            // all is tried again after a pause rather than in a tight loop.
            DisconnectNamedPipe(pipe_.get());
            if (code != ERROR_NO_DATA) Sleep(10);
            continue;
          }
        } else if (may_read) {
          const BOOL started = ReadFile(pipe_.get(), chunk.data(), static_cast<DWORD>(chunk.size()), nullptr, &overlapped);
          if (started || GetLastError() == ERROR_IO_PENDING) {
            pending = Pending::reading;
          } else if (pipe_closed(GetLastError())) {
            DisconnectNamedPipe(pipe_.get());
            connected = false;
            continue;
          }
        }
      }
      if (stop && pending == Pending::nothing) return;

      std::array<HANDLE, 2> handles = {wake_.get(), read_done_.get()};
      const DWORD count = pending == Pending::nothing ? 1 : 2;
      const DWORD woke = WaitForMultipleObjects(count, handles.data(), FALSE, INFINITE);
      if (pending == Pending::nothing || woke == WAIT_OBJECT_0) continue;

      DWORD bytes = 0;
      const DWORD code = GetOverlappedResult(pipe_.get(), &overlapped, &bytes, TRUE) ? 0 : GetLastError();
      const Pending ended = std::exchange(pending, Pending::nothing);
      if (ended == Pending::connecting) {
        if (code == 0 || code == ERROR_PIPE_CONNECTED) connected = true;
        else if (code != ERROR_OPERATION_ABORTED) DisconnectNamedPipe(pipe_.get());
        continue;
      }
      if (bytes > 0) {
        const std::lock_guard lock(mutex_);
        inbox_.insert(inbox_.end(), chunk.begin(), chunk.begin() + bytes);
        SetEvent(ready_.get());
      }
      if (pipe_closed(code)) {
        DisconnectNamedPipe(pipe_.get());
        connected = false;
      }
    }
  }

  std::string device_;
  PipeHandle pipe_;
  PipeHandle rate_mapping_;
  volatile LONG* rate_;
  PipeHandle ready_;       // manual-reset: set while the line holds bytes for the deck
  PipeHandle wake_;        // auto-reset: the thread looks at the hold, the room and the stop again
  PipeHandle read_done_;   // the thread's overlapped calls
  PipeHandle write_done_;  // the deck's writes
  WaitSource source_;
  std::mutex mutex_;
  std::vector<std::uint8_t> inbox_;
  bool held_ = false;
  bool stopping_ = false;
  std::thread reader_;
};

// A name no other line of this machine has: the process id and a count, and the pipe made as the
// first instance of its name, which fails when a line of that name is already there.
std::string next_line_name() {
  static std::atomic<unsigned> count{0};
  return fmt::format("\\\\.\\pipe\\korrimand-deck-{}-{}", GetCurrentProcessId(), count.fetch_add(1));
}

}  // namespace

Result<std::unique_ptr<PseudoTerminal>> open_pseudo_terminal() {
  for (int attempt = 0;; ++attempt) {
    std::string name = next_line_name();
    PipeHandle pipe(CreateNamedPipeW(to_wide(name).c_str(),
                                     PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                     pipe_buffer, pipe_buffer, 0, nullptr));
    if (!pipe) {
      if (GetLastError() == ERROR_ACCESS_DENIED && attempt < 100) continue;
      return fail_last_error("opening a pseudo-terminal");
    }
    PipeHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), line_rate_name(name).c_str()));
    if (!mapping) return fail_last_error("opening a pseudo-terminal");
    auto* rate = static_cast<volatile LONG*>(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    if (rate == nullptr) return fail_last_error("opening a pseudo-terminal");
    InterlockedExchange(rate, static_cast<LONG>(initial_rate));
    auto terminal = std::make_unique<PipeTerminal>(std::move(name), std::move(pipe), std::move(mapping), rate);
    if (!terminal->made()) return fail_last_error("opening a pseudo-terminal");
    terminal->start();
    return std::unique_ptr<PseudoTerminal>(std::move(terminal));
  }
}

}  // namespace korrimand::platform
