#pragma once
// What the programs the runner tests' actions start leave behind.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/action_specs.h"
#include "support/process.h"

namespace korrimand::test {

/// The file a detached program writes, once it appears: such programs run on their own time.
inline std::optional<std::string> wait_for_file(const std::filesystem::path& path,
                                                std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // Under Wine a file just renamed into place can exist a moment before it opens: read until it does.
    if (std::filesystem::exists(path)) {
      if (auto text = slurp(path)) return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

/// The texts of korrimand-write-arguments' file, each ended by a NUL.
inline std::vector<std::string> nul_separated(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  return parts;
}

}  // namespace korrimand::test
