// The virtual deck's line on Windows: the server end of a named pipe, which the companion opens by its
// name as it would a COM port (serial_win32 knows pipe names). Windows has no pseudo-terminal that a
// program can open as a port, and a pipe carries bytes both ways unchanged as a raw terminal does.
//
// A thread of the line's own keeps an instance of the pipe listening and reads the instances that
// holders connected to, as the kernel keeps a pseudo-terminal: the companion's closing the port is no
// hang-up (the next opener connects to the instance listening), and what it writes is taken into the
// line's buffer whenever the deck is not holding it, whatever the deck's loop is doing.

#include "platform/deck_line.h"

#include <windows.h>

#include <array>
#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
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

// An instance of the line's pipe. The first of its name fails when a line of that name is already
// there, so two lines never share one.
PipeHandle make_instance(const std::wstring& name, bool first) {
  return PipeHandle(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     PIPE_UNLIMITED_INSTANCES, pipe_buffer, pipe_buffer, 0, nullptr));
}

using SharedPipe = std::shared_ptr<PipeHandle>;

class PipeDeckLine final : public DeckLine {
 public:
  PipeDeckLine(std::string device, PipeHandle first, PipeHandle rate_mapping, volatile LONG* rate)
      : device_(std::move(device)), wide_name_(to_wide(device_)), listening_(std::move(first)),
        rate_mapping_(std::move(rate_mapping)), rate_(rate), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), connect_done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        read_done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), write_done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    source_.handle = ready_.get();
  }
  ~PipeDeckLine() override {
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
  PipeDeckLine(const PipeDeckLine&) = delete;
  PipeDeckLine& operator=(const PipeDeckLine&) = delete;

  [[nodiscard]] bool made() const { return ready_ && wake_ && connect_done_ && read_done_ && write_done_; }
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

  // To the latest holder; with nobody holding the line the bytes are lost, as a board's are to a
  // closed port.
  Status write(std::span<const std::uint8_t> bytes) override {
    SharedPipe holder;
    {
      const std::lock_guard lock(mutex_);
      if (!connected_.empty()) holder = connected_.back();
    }
    if (!holder) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!bytes.empty()) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = write_done_.get();
      const BOOL started = WriteFile(holder->get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped);
      const IoEnd end = finish_io(holder->get(), overlapped, started, milliseconds_until(deadline));
      bytes = bytes.subspan(std::min<std::size_t>(end.bytes, bytes.size()));
      if (end.error == 0) continue;
      if (pipe_closed(end.error)) return {};  // the holder just let go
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
  // The reading thread. One instance of the pipe always listens, so a new holder connects at once
  // even while an earlier one's instance is still there (it left while the line was held, with
  // bytes unread). Instances are read oldest first, each to its end, so no byte is lost or taken
  // out of order; writes go to the latest.
  void take_in() {
    std::vector<std::uint8_t> chunk(pipe_buffer);
    OVERLAPPED connecting{};
    OVERLAPPED reading{};
    bool connect_pending = false;
    bool read_pending = false;
    for (;;) {
      bool stop = false;
      bool may_read = false;
      SharedPipe oldest;
      {
        const std::lock_guard lock(mutex_);
        stop = stopping_;
        may_read = !held_ && inbox_.size() < line_buffer;
        if (!connected_.empty()) oldest = connected_.front();
      }
      if (stop) {
        if (connect_pending) CancelIoEx(listening_.get(), &connecting);
        if (read_pending) CancelIoEx(oldest->get(), &reading);
        DWORD ignored = 0;
        if (connect_pending) GetOverlappedResult(listening_.get(), &connecting, &ignored, TRUE);
        if (read_pending) GetOverlappedResult(oldest->get(), &reading, &ignored, TRUE);
        return;
      }
      if (!listening_) {
        listening_ = make_instance(wide_name_, false);
        if (!listening_) {
          Sleep(10);  // out of resources for now: listening is tried again, not in a tight loop
          continue;
        }
      }
      if (!connect_pending) {
        connecting = OVERLAPPED{};
        connecting.hEvent = connect_done_.get();
        ResetEvent(connect_done_.get());
        if (ConnectNamedPipe(listening_.get(), &connecting) || GetLastError() == ERROR_PIPE_CONNECTED) {
          add_holder();
          continue;
        }
        if (GetLastError() != ERROR_IO_PENDING) {
          listening_.reset();  // a holder that came and went before the wait: this instance is done
          continue;
        }
        connect_pending = true;
      }
      if (read_pending && !may_read) CancelIoEx(oldest->get(), &reading);
      if (!read_pending && may_read && oldest) {
        reading = OVERLAPPED{};
        reading.hEvent = read_done_.get();
        if (!ReadFile(oldest->get(), chunk.data(), static_cast<DWORD>(chunk.size()), nullptr, &reading) &&
            GetLastError() != ERROR_IO_PENDING) {
          if (pipe_closed(GetLastError())) drop_oldest();
          continue;
        }
        read_pending = true;
      }

      std::vector<HANDLE> handles = {wake_.get(), connect_done_.get()};
      if (read_pending) handles.push_back(read_done_.get());
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);

      DWORD bytes = 0;
      if (WaitForSingleObject(connect_done_.get(), 0) == WAIT_OBJECT_0) {
        connect_pending = false;
        if (GetOverlappedResult(listening_.get(), &connecting, &bytes, FALSE) || GetLastError() == ERROR_PIPE_CONNECTED) {
          add_holder();
        } else {
          listening_.reset();
        }
      }
      if (read_pending && WaitForSingleObject(read_done_.get(), 0) == WAIT_OBJECT_0) {
        read_pending = false;
        const DWORD code = GetOverlappedResult(oldest->get(), &reading, &bytes, TRUE) ? 0 : GetLastError();
        if (bytes > 0) {
          const std::lock_guard lock(mutex_);
          inbox_.insert(inbox_.end(), chunk.begin(), chunk.begin() + bytes);
          SetEvent(ready_.get());
        }
        if (pipe_closed(code)) drop_oldest();
      }
    }
  }

  void add_holder() {
    const std::lock_guard lock(mutex_);
    connected_.push_back(std::make_shared<PipeHandle>(std::move(listening_)));
  }

  void drop_oldest() {
    const std::lock_guard lock(mutex_);
    if (!connected_.empty()) connected_.pop_front();
  }

  std::string device_;
  std::wstring wide_name_;
  PipeHandle listening_;  // the reading thread's alone
  PipeHandle rate_mapping_;
  volatile LONG* rate_;
  PipeHandle ready_;         // manual-reset: set while the line holds bytes for the deck
  PipeHandle wake_;          // auto-reset: the thread looks at the hold, the room and the stop again
  PipeHandle connect_done_;  // the thread's overlapped calls
  PipeHandle read_done_;
  PipeHandle write_done_;  // the deck's writes
  WaitSource source_;
  std::mutex mutex_;
  std::deque<SharedPipe> connected_;  // oldest first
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

Result<std::unique_ptr<DeckLine>> open_deck_line() {
  for (int attempt = 0;; ++attempt) {
    std::string name = next_line_name();
    PipeHandle pipe = make_instance(to_wide(name), true);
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
    auto terminal = std::make_unique<PipeDeckLine>(std::move(name), std::move(pipe), std::move(mapping), rate);
    if (!terminal->made()) return fail_last_error("opening a pseudo-terminal");
    terminal->start();
    return std::unique_ptr<DeckLine>(std::move(terminal));
  }
}

}  // namespace korrimand::platform
