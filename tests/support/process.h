#pragma once
// Test support: running the built programs as real processes, and scratch folders.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

/// A program running beside the test, stopped (SIGTERM, then waited for) with the object.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;
  [[nodiscard]] bool running() const;

 private:
  int pid_ = -1;
};

/// A fresh empty folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> slurp(const std::filesystem::path& path);

/// Writes a file, creating its folder.
void spit(const std::filesystem::path& path, const std::string& content);

}  // namespace korrimand::test
