/*
 * Strips the leading time stamp from each output line, and reads or writes whole files in binary
 * so the bytes come through unchanged.
 */
#include "support/process.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace korrimand::test {

std::string without_stamps(const std::string& output) {
  // multiline lets ^ match after every newline, not only at the start.
  return std::regex_replace(output, std::regex("^[0-9]{2}:[0-9]{2}:[0-9]{2} ", std::regex::multiline), "");
}

std::optional<std::string> slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void spit(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace korrimand::test
