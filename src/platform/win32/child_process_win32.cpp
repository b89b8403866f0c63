/*
 * Starts a program on Windows with its standard input read from NUL and its output and errors
 * appended to a file, and wraps the process handle in a WindowsChild. The handles are made
 * inheritable and passed through STARTUPINFO, and the parent closes its own copies once
 * CreateProcessW returns. WindowsChild keeps the exit code after a successful wait, so later calls
 * to terminate and wait do nothing more.
 */
#include "platform/child_process.h"

#include <windows.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

// Windows has no polite stop for any program, so terminate ends it; its exit code is what a
// SIGTERM's would read on Linux (128 + 15), so callers see one code on both.
constexpr UINT terminated_code = 128 + 15;

class WindowsChild final : public ChildProcess {
 public:
  explicit WindowsChild(HANDLE process) : process_(process) {}
  ~WindowsChild() override {
    // A child still running when dropped is terminated and given up to two seconds to end before
    // its handle is closed.
    if (!exit_code_) {
      terminate();
      (void)wait(std::chrono::seconds(2));
    }
    CloseHandle(process_);
  }
  WindowsChild(const WindowsChild&) = delete;
  WindowsChild& operator=(const WindowsChild&) = delete;

  void terminate() override {
    if (!exit_code_) TerminateProcess(process_, terminated_code);
  }

  std::optional<int> wait(std::chrono::milliseconds limit) override {
    if (exit_code_) return exit_code_;
    // A negative limit is clamped to zero, which only polls. Any result other than signalled,
    // whether a timeout or a failure, reads as still running.
    if (WaitForSingleObject(process_, static_cast<DWORD>(std::max<long long>(limit.count(), 0))) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    // If the exit code cannot be read, the process still counts as not ended, so a later wait
    // tries again.
    if (GetExitCodeProcess(process_, &code)) exit_code_ = static_cast<int>(code);
    return exit_code_;
  }

 private:
  HANDLE process_;
  std::optional<int> exit_code_;
};

// A handle the child inherits: the output file for appending, or NUL for reading.
HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Result<std::unique_ptr<ChildProcess>> start_child(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& output_file) {
  const HANDLE output = inheritable(output_file.wstring(), FILE_APPEND_DATA, OPEN_ALWAYS);
  if (output == INVALID_HANDLE_VALUE) return fail_last_error("opening {}", to_utf8(output_file.wstring()));
  const HANDLE input = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  std::vector<std::string> argv{to_utf8(program.wstring())};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::wstring line = command_line_of(argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION started{};
  const BOOL made = CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &started);
  // Read before the CloseHandle calls, which may change the last error.
  const DWORD error = GetLastError();
  CloseHandle(output);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!made) return fail(wrap(windows_error(error), fmt::format("starting {}", to_utf8(program.wstring()))));
  // Only the process handle is kept; the primary thread's handle is not needed.
  CloseHandle(started.hThread);
  return std::unique_ptr<ChildProcess>(std::make_unique<WindowsChild>(started.hProcess));
}

}  // namespace korrimand::platform
