#pragma once

#include <string>
#include <vector>

namespace korrimand {

/// The whole life of one process: start-up, the verb, and its exit code (0, 1, or 2 for an
/// unknown verb). `args` holds the arguments without the program name.
[[nodiscard]] int run_program(const std::vector<std::string>& args);

}  // namespace korrimand
