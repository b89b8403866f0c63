#pragma once
// Actions as a profile would hold them, built in one line for the runner tests; and what the
// programs those actions start leave behind.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "profile/profile.h"
#include "support/process.h"

namespace korrimand::test {

inline ActionSpec launch_action(std::string path, std::string args) {
  ActionSpec action{.type = ActionType::launch};
  action.path = std::move(path);
  action.args = std::move(args);
  return action;
}

inline ActionSpec shell_action(std::string command) {
  ActionSpec action{.type = ActionType::shell};
  action.command = std::move(command);
  return action;
}

inline ActionSpec http_action(std::string url, std::string method, std::string body) {
  ActionSpec action{.type = ActionType::http};
  action.url = std::move(url);
  action.method = std::move(method);
  action.body = std::move(body);
  return action;
}

inline ActionSpec url_action(std::string url) {
  ActionSpec action{.type = ActionType::url};
  action.url = std::move(url);
  return action;
}

inline ActionSpec toggle_action(std::string state, ActionSpec on = {}, ActionSpec off = {}) {
  ActionSpec action{.type = ActionType::toggle};
  action.state = std::move(state);
  action.on = std::move(on);
  action.off = std::move(off);
  return action;
}

inline ActionSpec sequence_action(std::vector<ActionSpec> steps) {
  ActionSpec action{.type = ActionType::sequence};
  action.steps = std::move(steps);
  return action;
}

/// The file a detached program writes, once it appears: such programs run on their own time.
inline std::optional<std::string> wait_for_file(const std::filesystem::path& path,
                                                std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(path)) return slurp(path);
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
