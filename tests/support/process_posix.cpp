// Running the built programs as processes: posix_spawn with pipes for their output. Linux only,
// as are the tests that use it.
#include "support/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

// The children get a merged copy of this environment.
extern char** environ;

namespace korrimand::test {
namespace {

// Starts from this process's environment and applies the overrides: an empty value removes the
// variable and any other value sets it. For example, PATH=/bin with overrides {PATH:"", HOME:"/x"}
// yields HOME=/x and no PATH. The map keeps the names sorted and lets a later duplicate win.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    // Entries without '=' are skipped.
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : overrides) {
    if (value.empty()) {
      merged.erase(name);
    } else {
      merged[name] = value;
    }
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
  return result;
}

// The argument and environment arrays that posix_spawn takes, kept alive with their strings.
struct SpawnVectors {
  // The char pointers point into `environment` and the caller's `arguments`, so both must outlive
  // the spawn call. `environment` is declared first, so it is filled before the pointers are
  // taken.
  SpawnVectors(const std::vector<std::string>& arguments, const ProcessOptions& options)
      : environment(child_environment(options.env)) {
    for (const auto& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    // posix_spawn needs null-terminated arrays.
    env.push_back(nullptr);
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
  }
  std::vector<std::string> environment;
  std::vector<char*> env;
  std::vector<char*> argv;
};

// Reads both pipes until both end, so a child that fills one pipe is never blocked while the other
// is read. A read of 0 or an error retires that slot, and its fd of -1 makes poll ignore it.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    // A failed poll, such as one cut short by a signal, is simply retried.
    if (poll(fds, 2, -1) < 0) continue;
    for (int index = 0; index < 2; ++index) {
      if (fds[index].fd < 0 || fds[index].revents == 0) continue;
      const ssize_t got = read(fds[index].fd, buffer, sizeof buffer);
      if (got > 0) {
        (index == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
      } else {
        fds[index].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int out_pipe[2];
  int err_pipe[2];
  // Both pipes are close-on-exec; the dup2 actions give the child its own copies on descriptors 1
  // and 2.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.stdout_to_dev_null) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  // Standard input comes from /dev/null, so the child never waits on the test's input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.working_dir) posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());

  const SpawnVectors vectors(argv, options);

  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path.
  const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, vectors.argv.data(), vectors.env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or drain would never see end of file. With stdout sent to
  // /dev/null, the output pipe ends at once.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult result;
  if (spawned == 0) drain(out_pipe[0], err_pipe[0], result.out, result.err);
  close(out_pipe[0]);
  close(err_pipe[0]);
  // Throws only after the read ends are closed, so they are not left open.
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  // Retries until the child has been reaped.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by a signal is reported as 128 plus the signal number, as a shell does: SIGKILL
  // (9) gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (options.working_dir) posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());
  const SpawnVectors vectors(argv, options);
  pid_t pid = 0;
  // posix_spawnp searches PATH. On failure pid_ stays -1, which running() and the destructor treat
  // as no child.
  if (posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, vectors.argv.data(), vectors.env.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Waits again only when interrupted by a signal.
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// With WNOHANG, waitpid returns 0 while the child is still alive.
bool BackgroundProcess::running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

std::string run_probe(const std::string& filter, const ProcessOptions& options) {
  // The program finds its own executable through /proc, which exists only on Linux.
  const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto probe = run_process({self, "--gtest_filter=" + filter}, options);
  EXPECT_EQ(probe.exit_code, 0) << probe.out;
  std::string lines;
  std::istringstream out(probe.out);
  for (std::string line; std::getline(out, line);) {
    // "probe " is six characters long, so substr(6) removes the mark.
    if (line.starts_with("probe ")) lines += line.substr(6) + "\n";
  }
  return lines;
}

}  // namespace korrimand::test
