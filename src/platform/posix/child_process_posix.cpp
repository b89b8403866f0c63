/*
 * Starts a program as a child process with its input from /dev/null and its output and errors
 * appended to one file, and wraps its pid in a ChildProcess that can be asked to stop and waited
 * on with a time limit. Waiting polls waitpid without blocking and keeps the exit code once the
 * child is reaped.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/posix/os_error.h"

extern char** environ;

namespace korrimand::platform {
namespace {

class PosixChild final : public ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}
  // A child not yet reaped gets SIGTERM and two seconds, then SIGKILL and two more; each wait also
  // reaps it.
  ~PosixChild() override {
    if (exit_code_) return;
    terminate();
    if (!wait(std::chrono::seconds(2))) {
      ::kill(pid_, SIGKILL);
      (void)wait(std::chrono::seconds(2));
    }
  }
  PosixChild(const PosixChild&) = delete;
  PosixChild& operator=(const PosixChild&) = delete;

  void terminate() override {
    if (!exit_code_) ::kill(pid_, SIGTERM);
  }

  std::optional<int> wait(std::chrono::milliseconds limit) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_code_) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        // A normal exit gives its code, a death by signal gives 128 plus the signal's number, so
        // SIGTERM (15) gives 143.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (std::chrono::steady_clock::now() >= deadline) {
        break;
      } else {
        // waitpid has no timeout, so it is polled every 5 ms; a zero limit still looks once.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return exit_code_;
  }

 private:
  pid_t pid_;
  std::optional<int> exit_code_;
};

}  // namespace

Result<std::unique_ptr<ChildProcess>> start_child(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::filesystem::path& output_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The child runs the file actions in order, so stderr becomes a copy of the output file opened
  // just before.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> all = {program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers point into `all`, which must outlive the spawn; the program's own path is
  // argv[0].
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno.
  if (failed != 0) return fail(wrap(os_error(failed), fmt::format("starting {}", program.string())));
  return std::unique_ptr<ChildProcess>(std::make_unique<PosixChild>(pid));
}

}  // namespace korrimand::platform
