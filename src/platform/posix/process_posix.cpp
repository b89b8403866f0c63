#include "platform/process.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/posix/os_error.h"
#include "platform/waited_programs.h"

extern char** environ;

namespace korrimand::platform {
namespace {

// posix_spawn's attributes and file actions, released however the start ends.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;

  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    // A session of its own: the program outlives us and our terminal's signals never reach it. The
    // daemon ignores SIGPIPE and blocks nothing, but an ignored signal would pass on through exec.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Our input is the terminal or nothing; the program gets nothing to read.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The last action: the program holds its standard streams and nothing else, whatever a library
  // of ours opened without close-on-exec.
  void close_the_rest() { posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1); }
};

// The program is our child until it ends; a thread of its own waits for that one pid, so no zombie
// stays, no SIGCHLD handler is needed and the caller never blocks.
void reap_when_ended(pid_t pid) {
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the ended program stays a zombie until we end, which is harmless.
  }
}

// One end of a pipe, closed however the run ends.
struct RunPipeEnd {
  int fd = -1;
  RunPipeEnd() = default;
  RunPipeEnd(const RunPipeEnd&) = delete;
  RunPipeEnd& operator=(const RunPipeEnd&) = delete;
  ~RunPipeEnd() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

Status make_run_pipe(RunPipeEnd& read_end, RunPipeEnd& write_end) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return fail(wrap(os_error(errno), "making a pipe"));
  read_end.fd = ends[0];
  write_end.fd = ends[1];
  return {};
}

// Reads both pipes until the program closes them; false when the deadline passed first.
bool collect_run_output(int output_fd, int errors_fd, std::chrono::steady_clock::time_point deadline, std::size_t limit,
             ProgramRun& run) {
  pollfd fds[2] = {{output_fd, POLLIN, 0}, {errors_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.output, &run.errors};
  std::vector<char> buffer(64 * 1024);
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (::poll(fds, 2, static_cast<int>(std::min<std::int64_t>(left.count(), 1000))) < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        fds[i].fd = -1;  // poll passes over it from now on
        --open;
        continue;
      }
      const auto room = limit - std::min(limit, sinks[i]->size());
      const auto kept = std::min(room, static_cast<std::size_t>(got));
      sinks[i]->append(buffer.data(), kept);
      if (i == 0 && kept < static_cast<std::size_t>(got)) run.output_cut = true;
    }
  }
  return true;
}

WaitedPrograms& waited_programs() {
  static WaitedPrograms programs;
  return programs;
}

int run_exit_code(pid_t pid) {
  // Waited for before it is reaped: until then its pid names no other process, so
  // end_waited_programs may still signal it.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  waited_programs().ended(static_cast<WaitedPrograms::Id>(pid));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Result<ProgramRun> run_program(std::span<const std::string> argv, std::chrono::milliseconds time_limit,
                               std::size_t output_limit) {
  if (argv.empty()) return fail("no program to start");
  RunPipeEnd output_read, output_write, errors_read, errors_write;
  if (auto made = make_run_pipe(output_read, output_write); !made) return std::unexpected(made.error());
  if (auto made = make_run_pipe(errors_read, errors_write); !made) return std::unexpected(made.error());
  std::vector<char*> pointers;
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, output_write.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, errors_write.fd, STDERR_FILENO);
  setup.close_the_rest();
  pid_t pid = 0;
  int error = 0;
  const bool admitted = waited_programs().start([&]() -> std::optional<WaitedPrograms::Id> {
    error = posix_spawnp(&pid, argv[0].c_str(), &setup.actions, &setup.attributes, pointers.data(), environ);
    if (error != 0) return std::nullopt;
    return static_cast<WaitedPrograms::Id>(pid);
  });
  // Only the program holds the writing ends now, so the pipes end when it does.
  output_write.close();
  errors_write.close();
  if (!admitted) return fail("not starting {}: the program is ending", argv[0]);
  if (error != 0) return fail(wrap(os_error(error), fmt::format("starting {}", argv[0])));

  ProgramRun run;
  const bool ended = collect_run_output(output_read.fd, errors_read.fd, std::chrono::steady_clock::now() + time_limit,
                             output_limit, run);
  if (!ended) ::kill(pid, SIGKILL);
  run.exit_code = run_exit_code(pid);
  if (!ended) return fail("{} did not end within {} seconds", argv[0], time_limit.count() / 1000);
  if (waited_programs().ending()) return fail("{} was stopped: the program is ending", argv[0]);
  return run;
}

Status start_detached(std::span<const std::string> argv) {
  if (argv.empty()) return fail("no program to start");
  std::vector<char*> pointers;
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);

  SpawnSetup setup;
  setup.close_the_rest();
  pid_t pid = 0;
  // glibc's posix_spawnp reports a failed exec (a missing program) as its result.
  const int error = posix_spawnp(&pid, argv[0].c_str(), &setup.actions, &setup.attributes, pointers.data(), environ);
  if (error != 0) return fail(wrap(os_error(error), fmt::format("starting {}", argv[0])));
  reap_when_ended(pid);
  return {};
}

void end_waited_programs() {
  const auto send = [](int signal) {
    return [signal](WaitedPrograms::Id id) { ::kill(static_cast<pid_t>(id), signal); };
  };
  if (waited_programs().end_all(send(SIGTERM), std::chrono::seconds(1))) return;
  (void)waited_programs().end_all(send(SIGKILL), std::chrono::seconds(1));
}

Status start_shell_command(std::string_view command) {
  // "--" ends the shell's options, so a command that begins with "-" is still the command.
  const std::string argv[] = {"/bin/sh", "-c", "--", std::string(command)};
  return start_detached(argv);
}

Status open_with_desktop(std::string_view target) {
  const std::string argv[] = {"xdg-open", std::string(target)};
  return start_detached(argv);
}

std::string_view web_request_program() { return "curl"; }
std::string_view null_device() { return "/dev/null"; }

}  // namespace korrimand::platform
