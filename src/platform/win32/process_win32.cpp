#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/wide_text.h"
#include "platform/waited_programs.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

Status start_command_line(std::string_view program, std::wstring line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // A console program (cmd, powershell) gets a console of its own without a window rather than a
  // window flashing up; its own process group keeps our Ctrl+C from reaching it. Nothing is inherited.
  const DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &started)) {
    return fail_last_error("starting {}", program);
  }
  // Never waited for: the handles go at once, and the system cleans up after the program ends.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

// Texts that the command line cannot carry as they are are refused rather than passed on changed.
Status check_argv(std::span<const std::string> argv) {
  // The program's name is read back without escapes: a quote there cannot be written at all.
  if (argv[0].find('"') != std::string::npos) return fail("cannot start {}: its name holds a double quote", argv[0]);
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (!is_utf8(argv[i])) return fail("cannot start {}: argument {} is not UTF-8 text", argv[0], i);
  }
  return {};
}

// A handle closed however the run ends.
struct RunHandle {
  HANDLE handle = nullptr;
  RunHandle() = default;
  RunHandle(const RunHandle&) = delete;
  RunHandle& operator=(const RunHandle&) = delete;
  ~RunHandle() { close(); }
  void close() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
  }
};

// A pipe whose writing end the program inherits and whose reading end stays ours.
Status make_run_pipe(RunHandle& read_end, RunHandle& write_end) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&read_end.handle, &write_end.handle, &inheritable, 0)) return fail_last_error("making a pipe");
  if (!SetHandleInformation(read_end.handle, HANDLE_FLAG_INHERIT, 0)) return fail_last_error("making a pipe");
  return {};
}

WaitedPrograms& waited_programs() {
  static WaitedPrograms programs;
  return programs;
}

void drain_pipe(HANDLE pipe, std::string& sink, std::size_t limit, bool* cut) {
  std::vector<char> buffer(64 * 1024);
  DWORD got = 0;
  while (ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
    const auto room = limit - std::min(limit, sink.size());
    const auto kept = std::min<std::size_t>(room, got);
    sink.append(buffer.data(), kept);
    if (cut != nullptr && kept < got) *cut = true;
  }
}

// The attribute list that lets a child inherit `handles` and no other handle of ours: inheritance is
// switched on for the whole process at once, and another thread's pipe, made for its own program at
// the same moment, would otherwise go along.
class InheritOnly {
 public:
  explicit InheritOnly(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    initialized_ = true;
    ready_ = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
  }
  ~InheritOnly() {
    if (initialized_) DeleteProcThreadAttributeList(list());
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  bool initialized_ = false;
  bool ready_ = false;
};

}  // namespace

Result<ProgramRun> run_program(std::span<const std::string> argv, std::chrono::milliseconds time_limit,
                               std::size_t output_limit) {
  if (argv.empty()) return fail("no program to start");
  if (auto checked = check_argv(argv); !checked) return std::unexpected(checked.error());
  RunHandle output_read, output_write, errors_read, errors_write, nothing;
  if (auto made = make_run_pipe(output_read, output_write); !made) return std::unexpected(made.error());
  if (auto made = make_run_pipe(errors_read, errors_write); !made) return std::unexpected(made.error());
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  nothing.handle = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                               0, nullptr);
  if (nothing.handle == INVALID_HANDLE_VALUE) return fail_last_error("starting {}", argv[0]);

  InheritOnly inherit({nothing.handle, output_write.handle, errors_write.handle});
  if (!inherit.ready()) return fail_last_error("starting {}", argv[0]);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nothing.handle;
  startup.StartupInfo.hStdOutput = output_write.handle;
  startup.StartupInfo.hStdError = errors_write.handle;
  startup.lpAttributeList = inherit.list();
  PROCESS_INFORMATION started{};
  std::wstring line = command_line_of(argv);
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  DWORD start_error = ERROR_SUCCESS;
  const bool admitted = waited_programs().start([&]() -> std::optional<WaitedPrograms::Id> {
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup.StartupInfo,
                        &started)) {
      start_error = GetLastError();
      return std::nullopt;
    }
    return reinterpret_cast<WaitedPrograms::Id>(started.hProcess);
  });
  if (!admitted) return fail("not starting {}: the program is ending", argv[0]);
  if (start_error != ERROR_SUCCESS) return fail(wrap(windows_error(start_error), fmt::format("starting {}", argv[0])));
  RunHandle process;
  process.handle = started.hProcess;
  CloseHandle(started.hThread);
  // Only the program holds the writing ends now, so the pipes end when it does.
  output_write.close();
  errors_write.close();
  nothing.close();

  ProgramRun run;
  std::thread output_reader([&] { drain_pipe(output_read.handle, run.output, output_limit, &run.output_cut); });
  std::thread errors_reader([&] { drain_pipe(errors_read.handle, run.errors, output_limit, nullptr); });
  const bool ended = WaitForSingleObject(process.handle, static_cast<DWORD>(time_limit.count())) == WAIT_OBJECT_0;
  if (!ended) {
    TerminateProcess(process.handle, 1);
    WaitForSingleObject(process.handle, INFINITE);
  }
  // Let go while the handle is still open: end_waited_programs never holds a closed one.
  waited_programs().ended(reinterpret_cast<WaitedPrograms::Id>(process.handle));
  output_reader.join();
  errors_reader.join();
  DWORD code = 0;
  GetExitCodeProcess(process.handle, &code);
  if (!ended) return fail("{} did not end within {} seconds", argv[0], time_limit.count() / 1000);
  if (waited_programs().ending()) return fail("{} was stopped: the program is ending", argv[0]);
  run.exit_code = static_cast<int>(code);
  return run;
}

void end_waited_programs() {
  (void)waited_programs().end_all(
      [](WaitedPrograms::Id id) { TerminateProcess(reinterpret_cast<HANDLE>(id), 1); }, std::chrono::seconds(2));
}

Status start_detached(std::span<const std::string> argv) {
  if (argv.empty()) return fail("no program to start");
  if (auto checked = check_argv(argv); !checked) return checked;
  return start_command_line(argv[0], command_line_of(argv));
}

Status start_shell_command(std::string_view command) {
  // cmd takes the rest of its command line after /C as the command, not split by the C runtime's
  // rules: backslash escapes would reach it as written. Quoted whole, it strips the first and the
  // last quote and runs what is between as given. A line break would end the command there.
  if (command.find_first_of("\r\n") != std::string_view::npos) {
    return fail("cmd cannot run a command of more than one line");
  }
  if (!is_utf8(command)) return fail("cmd cannot run a command that is not UTF-8 text");
  return start_command_line("cmd", L"cmd /C \"" + to_wide(command) + L"\"");
}

Status open_with_desktop(std::string_view target) {
  if (!is_utf8(target)) return fail("the link is not UTF-8 text");
  const std::wstring file = to_wide(target);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return {};
  // The result is one of a few old codes; the thread's last error says more when it is set.
  const DWORD last = GetLastError();
  Error error = make_error("ShellExecuteW answered {}", static_cast<long long>(result));
  if (last != 0) error.cause = std::make_shared<const Error>(windows_error(last));
  return fail(std::move(error));
}

std::string_view web_request_program() { return "curl.exe"; }
std::string_view null_device() { return "NUL"; }

}  // namespace korrimand::platform
