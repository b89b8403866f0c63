/*
 * Turns SIGINT and SIGTERM into a flag plus one byte on a non-blocking pipe, so a loop waiting on
 * stop_signal_wake_fd wakes and then checks stop_requested. Until catch_stop_signals runs, the
 * wake descriptor is -1. It also ignores SIGPIPE.
 */
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/os_error.h"
#include "platform/posix/wait_source.h"

namespace korrimand::platform {
namespace {

volatile sig_atomic_t stop_flag = 0;
int wake_pipe[2] = {-1, -1};

void on_stop_signal(int) {
  // Restoring errno keeps the interrupted code from seeing write's errno.
  const int saved = errno;
  stop_flag = 1;
  const char byte = 1;
  (void)!::write(wake_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

int stop_signal_wake_fd() { return wake_pipe[0]; }

Status catch_stop_signals() {
  // The pipe is made once, so a repeated call only reinstalls the handlers.
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return fail_errno("creating the stop signal pipe");
  struct sigaction action{};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the pipe wakes a waiting loop; other calls need not fail with EINTR
  if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0) {
    return fail_errno("catching stop signals");
  }
  ::signal(SIGPIPE, SIG_IGN);
  return {};
}

bool stop_requested() { return stop_flag != 0; }

}  // namespace korrimand::platform
