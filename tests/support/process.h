#pragma once
// Test support: running the built programs as real processes, and scratch folders.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace korrimand::test {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::map<std::string, std::string> env;  ///< set (or, with an empty value, unset) for the child
  bool stdout_to_dev_null = false;
  std::optional<std::filesystem::path> working_dir;
};

/// Runs argv[0] with its arguments, waits for it, and captures its output.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

/// Runs this test program again with only the tests that `filter` names (a child that must run in a
/// process of its own, such as one that reads a display once per process) and returns the lines
/// it printed that start with "probe ", without the mark. A failing child fails the calling test.
std::string run_probe(const std::string& filter, const ProcessOptions& options);

/// A program running beside the test, stopped (SIGTERM, then waited for) with the object.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;
  [[nodiscard]] bool running() const;
  /// The child's process id; not positive when it could not be started.
  [[nodiscard]] int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

/// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> slurp(const std::filesystem::path& path);

/// The program's output without the "HH:MM:SS " stamp at the start of each line.
std::string without_stamps(const std::string& output);

/// Writes a file, creating its folder.
void spit(const std::filesystem::path& path, const std::string& content);

}  // namespace korrimand::test
