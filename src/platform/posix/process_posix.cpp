#include "platform/process.h"

#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/os_error.h"

namespace korrimand::platform {
namespace {

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void exec_grandchild(char* const* argv, int report_fd) {
  setsid();
  const pid_t grandchild = fork();
  if (grandchild < 0) {
    const int code = errno;
    (void)!write(report_fd, &code, sizeof code);
    _exit(1);
  }
  if (grandchild > 0) _exit(0);
  execvp(argv[0], argv);
  const int code = errno;
  (void)!write(report_fd, &code, sizeof code);
  _exit(127);
}

}  // namespace

Status start_detached(std::span<const std::string> argv) {
  if (argv.empty()) return fail("no program to start");
  std::vector<char*> pointers;
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful exec closes it unseen.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return fail_errno("starting {}", argv[0]);
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return fail_errno("starting {}", argv[0]);
  }
  if (child == 0) {
    close(report[0]);
    exec_grandchild(pointers.data(), report[1]);
  }
  close(report[1]);
  // The middle child exits at once, so the program is adopted by init and never becomes a zombie.
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t got;
  do {
    got = read(report[0], &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof code)) return fail(wrap(os_error(code), fmt::format("starting {}", argv[0])));
  return {};
}

}  // namespace korrimand::platform
