#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

namespace korrimand {

/// The whole life of one process: start-up, the verb, and its exit code (0, 1, or 2 for an
/// unknown verb). `args` holds the arguments without the program name.
[[nodiscard]] int run_program(const std::vector<std::string>& args);

/// The work's outcome, with anything it throws turned into an error, so that nothing a library
/// throws ends the process as a crash.
[[nodiscard]] Status catch_everything(const std::function<Status()>& work);

}  // namespace korrimand
