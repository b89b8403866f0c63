/*
 * Runs the built program through the shell, with APPDATA and XDG_RUNTIME_DIR pointed into the
 * given folder. Its combined output and exit status go to files in that folder, which are read
 * back into lines without time stamps and then deleted.
 */
#include "support/run_korrimand.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/built_paths.h"

namespace korrimand::test {
namespace {

// Single-quotes text for the shell and writes each embedded quote as '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string without_time_stamp(const std::string& line) {
  // "HH:MM:SS " is nine characters.
  if (line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ') return line.substr(9);
  return line;
}

}  // namespace

RunResult run_korrimand(const std::filesystem::path& appdata, const std::filesystem::path& working_folder,
                        const std::vector<std::string>& args) {
  const auto runtime = appdata / "runtime";
  const auto output = appdata / "run-output.txt";
  const auto code = appdata / "run-exit-code.txt";
  std::filesystem::create_directories(runtime);
  // Replaces the folder's rights with owner-only read, write and search (0700).
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  std::string command = "cd " + quoted(working_folder.string()) + " && env APPDATA=" + quoted(appdata.string()) +
                        " XDG_RUNTIME_DIR=" + quoted(runtime.string()) + " " + quoted(test::built::program);
  for (const auto& arg : args) command += " " + quoted(arg);
  // The exit status is read from the file that echo $? writes, not from system()'s return value.
  command += " >" + quoted(output.string()) + " 2>&1 </dev/null; echo $? >" + quoted(code.string());
  [[maybe_unused]] const int ignored = std::system(command.c_str());

  RunResult result;
  std::ifstream code_in(code);
  code_in >> result.exit_code;
  std::ifstream output_in(output);
  for (std::string line; std::getline(output_in, line);) result.lines.push_back(without_time_stamp(line));
  std::filesystem::remove(output);
  std::filesystem::remove(code);
  return result;
}

}  // namespace korrimand::test
