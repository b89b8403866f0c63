#include "platform/process.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/posix/os_error.h"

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

}  // namespace

Status start_detached(std::span<const std::string> argv) {
  if (argv.empty()) return fail("no program to start");
  std::vector<char*> pointers;
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);

  SpawnSetup setup;
  pid_t pid = 0;
  // glibc's posix_spawnp reports a failed exec (a missing program) as its result.
  const int error = posix_spawnp(&pid, argv[0].c_str(), &setup.actions, &setup.attributes, pointers.data(), environ);
  if (error != 0) return fail(wrap(os_error(error), fmt::format("starting {}", argv[0])));
  reap_when_ended(pid);
  return {};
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
