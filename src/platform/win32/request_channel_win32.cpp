// The control channel on Windows: a named pipe whose name comes from the path the Linux build puts
// its socket at, so both ends find it from the same path. Each client connects to an instance of its
// own (one line in, one answer out) and the server makes the next instance as it hands one out.
// Nothing is written at the path itself: the pipe goes with the process that serves it.

#include "platform/request_channel.h"

#include <windows.h>

#include <array>
#include <cstdint>

#include "base/utf8_path.h"
#include "platform/win32/named_pipe.h"
#include "platform/win32/wait_source.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t max_request = 4096;
constexpr DWORD pipe_buffer = 4096;

// "\\.\pipe\korrimand-control-<hash>-<file name>": the hash (FNV-1a, 64 bits) of the absolute path
// with ASCII letters folded, as Windows compares paths; the file name only to tell pipes apart by eye.
// A pipe's name takes no backslash and 256 characters at most, which a path may not keep to.
std::wstring pipe_name_for(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  std::string text = utf8_of(absolute.lexically_normal());
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : text) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  }
  std::string leaf = utf8_of(path.filename());
  if (leaf.size() > 64) leaf.resize(64);
  return to_wide(fmt::format("\\\\.\\pipe\\korrimand-control-{:016x}-{}", hash, leaf));
}

PipeHandle make_instance(const std::wstring& name, bool first) {
  return PipeHandle(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     PIPE_UNLIMITED_INSTANCES, pipe_buffer, pipe_buffer, 0, nullptr));
}

class PipeRequestConnection final : public RequestConnection {
 public:
  explicit PipeRequestConnection(PipeHandle pipe)
      : pipe_(std::move(pipe)), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    source_.handle = done_.get();
    start_read();
  }
  ~PipeRequestConnection() override { stop_reading(); }
  PipeRequestConnection(const PipeRequestConnection&) = delete;
  PipeRequestConnection& operator=(const PipeRequestConnection&) = delete;

  Result<std::optional<std::string>> read_request() override {
    while (reading_ && WaitForSingleObject(done_.get(), 0) == WAIT_OBJECT_0) {
      DWORD got = 0;
      const DWORD code = GetOverlappedResult(pipe_.get(), &overlapped_, &got, FALSE) ? 0 : GetLastError();
      reading_ = false;
      buffer_.append(chunk_.data(), got);
      if (buffer_.size() > max_request) return fail("control request longer than {} bytes", max_request);
      if (code == 0) {
        start_read();
      } else if (!pipe_closed(code)) {
        return fail(wrap(windows_error(code), "reading the control channel"));
      }
      // A client that finished sending leaves the event set, so the loop comes back until it answers.
    }
    const auto end = buffer_.find('\n');
    if (end == std::string::npos) return std::optional<std::string>{};
    return std::optional<std::string>(buffer_.substr(0, end));
  }

  // The instance is closed, not disconnected, after the answer: the client still reads what the pipe
  // holds and then finds the end, where a disconnect would throw the answer away.
  Status answer(std::string_view text) override {
    stop_reading();
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!text.empty()) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = done_.get();
      const BOOL started = WriteFile(pipe_.get(), text.data(), static_cast<DWORD>(text.size()), nullptr, &overlapped);
      const IoEnd end = finish_io(pipe_.get(), overlapped, started, milliseconds_until(deadline));
      text.remove_prefix(std::min<std::size_t>(end.bytes, text.size()));
      if (end.error == ERROR_OPERATION_ABORTED) {
        pipe_.reset();
        return fail("the control channel's peer stopped reading");
      }
      if (end.error != 0) {
        pipe_.reset();
        return fail(wrap(windows_error(end.error), "sending to the control channel's peer"));
      }
    }
    pipe_.reset();
    return {};
  }

  const WaitSource& wait_source() const override { return source_; }

 private:
  void start_read() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = done_.get();
    reading_ = true;
    // Done at once or pending, the event tells; a failure at once shows in GetOverlappedResult too.
    if (!ReadFile(pipe_.get(), chunk_.data(), static_cast<DWORD>(chunk_.size()), nullptr, &overlapped_) &&
        GetLastError() != ERROR_IO_PENDING) {
      reading_ = false;
      if (pipe_closed(GetLastError())) SetEvent(done_.get());
    }
  }

  void stop_reading() {
    if (!reading_ || !pipe_) return;
    CancelIoEx(pipe_.get(), &overlapped_);
    DWORD got = 0;
    GetOverlappedResult(pipe_.get(), &overlapped_, &got, TRUE);
    reading_ = false;
  }

  PipeHandle pipe_;
  PipeHandle done_;
  WaitSource source_;
  OVERLAPPED overlapped_{};
  std::array<char, 512> chunk_{};
  bool reading_ = false;
  std::string buffer_;
};

class PipeRequestServer final : public RequestServer {
 public:
  PipeRequestServer(std::wstring name, std::string shown, PipeHandle first)
      : name_(std::move(name)), shown_(std::move(shown)), listening_(std::move(first)),
        connected_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    source_.handle = connected_.get();
  }
  ~PipeRequestServer() override { stop_listening(); }
  PipeRequestServer(const PipeRequestServer&) = delete;
  PipeRequestServer& operator=(const PipeRequestServer&) = delete;

  [[nodiscard]] bool made() const { return static_cast<bool>(connected_); }

  Status listen() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = connected_.get();
    if (ConnectNamedPipe(listening_.get(), &overlapped_)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_IO_PENDING) {
      pending_ = true;
      return {};
    }
    // A client that came before the wait: the event is not set for it, so it is set here.
    if (code == ERROR_PIPE_CONNECTED) {
      SetEvent(connected_.get());
      return {};
    }
    if (code == ERROR_NO_DATA) {  // one that came and went already
      DisconnectNamedPipe(listening_.get());
      return listen();
    }
    return fail(wrap(windows_error(code), fmt::format("listening on {}", shown_)));
  }

  Result<std::unique_ptr<RequestConnection>> accept() override {
    if (WaitForSingleObject(connected_.get(), 0) != WAIT_OBJECT_0) return std::unique_ptr<RequestConnection>{};
    if (pending_) {
      DWORD ignored = 0;
      pending_ = false;
      if (!GetOverlappedResult(listening_.get(), &overlapped_, &ignored, FALSE)) {
        const DWORD code = GetLastError();
        if (code == ERROR_NO_DATA || pipe_closed(code)) {
          DisconnectNamedPipe(listening_.get());
          if (auto listened = listen(); !listened) return std::unexpected(listened.error());
          return std::unique_ptr<RequestConnection>{};
        }
        if (code != ERROR_PIPE_CONNECTED) return fail(wrap(windows_error(code), fmt::format("accepting on {}", shown_)));
      }
    }
    ResetEvent(connected_.get());
    PipeHandle next = make_instance(name_, false);
    if (!next) return fail_last_error("accepting on {}", shown_);
    auto connection = std::make_unique<PipeRequestConnection>(std::exchange(listening_, std::move(next)));
    if (auto listened = listen(); !listened) return std::unexpected(listened.error());
    return std::unique_ptr<RequestConnection>(std::move(connection));
  }

  const WaitSource& wait_source() const override { return source_; }

 private:
  void stop_listening() {
    if (!pending_) return;
    CancelIoEx(listening_.get(), &overlapped_);
    DWORD ignored = 0;
    GetOverlappedResult(listening_.get(), &overlapped_, &ignored, TRUE);
    pending_ = false;
  }

  std::wstring name_;
  std::string shown_;
  PipeHandle listening_;
  PipeHandle connected_;
  WaitSource source_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

}  // namespace

Result<std::unique_ptr<RequestServer>> listen_for_requests(const std::filesystem::path& path) {
  const std::wstring name = pipe_name_for(path);
  // The first instance of its name, or another live server has it: a server that died took its pipe
  // with it, so there is nothing to replace.
  PipeHandle first = make_instance(name, true);
  if (!first) return fail_last_error("listening on {}", utf8_of(path));
  auto server = std::make_unique<PipeRequestServer>(name, utf8_of(path), std::move(first));
  if (!server->made()) return fail_last_error("listening on {}", utf8_of(path));
  if (auto listened = server->listen(); !listened) return std::unexpected(listened.error());
  return std::unique_ptr<RequestServer>(std::move(server));
}

Result<std::string> send_request(const std::filesystem::path& path, std::string_view request,
                                    std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  const std::wstring name = pipe_name_for(path);
  const std::string shown = utf8_of(path);
  PipeHandle pipe;
  for (;;) {
    pipe = PipeHandle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr));
    if (pipe) break;
    const DWORD code = GetLastError();
    if (code != ERROR_PIPE_BUSY) return fail(wrap(windows_error(code), fmt::format("connecting to {}", shown)));
    // Every instance is taken until the server makes the next one.
    const DWORD left = milliseconds_until(deadline);
    if (left == 0) return fail("no answer from {} in time", shown);
    if (!WaitNamedPipeW(name.c_str(), left) && GetLastError() != ERROR_SEM_TIMEOUT) Sleep(1);
  }
  const PipeHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done) return fail_last_error("connecting to {}", shown);

  std::string line(request);
  line.push_back('\n');
  std::string_view unsent = line;
  while (!unsent.empty()) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.get();
    const BOOL started = WriteFile(pipe.get(), unsent.data(), static_cast<DWORD>(unsent.size()), nullptr, &overlapped);
    const IoEnd end = finish_io(pipe.get(), overlapped, started, milliseconds_until(deadline));
    unsent.remove_prefix(std::min<std::size_t>(end.bytes, unsent.size()));
    if (end.error == ERROR_OPERATION_ABORTED) return fail("the virtual deck stopped reading");
    if (end.error != 0) return fail(wrap(windows_error(end.error), "sending to the virtual deck"));
  }

  std::string answer;
  std::array<char, 4096> chunk{};
  for (;;) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.get();
    const BOOL started = ReadFile(pipe.get(), chunk.data(), static_cast<DWORD>(chunk.size()), nullptr, &overlapped);
    const IoEnd end = finish_io(pipe.get(), overlapped, started, milliseconds_until(deadline));
    answer.append(chunk.data(), end.bytes);
    if (end.error == 0) continue;
    if (pipe_closed(end.error)) return answer;  // the server closed its end after the answer
    if (end.error == ERROR_OPERATION_ABORTED) return fail("no answer from {} in time", shown);
    return fail(wrap(windows_error(end.error), fmt::format("reading from {}", shown)));
  }
}

}  // namespace korrimand::platform
