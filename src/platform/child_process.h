#pragma once
// A child process that its starter waits for: the test harness and tools that drive the virtual
// deck. (Programs the companion starts for the user go through process.h, detached.)

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace korrimand::platform {

/// A started child. Dropping it ends the child (terminate, then kill after 2 s) and reaps it.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  /// Asks the child to stop (SIGTERM on Linux).
  virtual void terminate() = 0;
  /// The exit code once the child has ended within `limit`; nothing while it still runs. A child
  /// ended by a signal reports 128 plus the signal number.
  [[nodiscard]] virtual std::optional<int> wait(std::chrono::milliseconds limit) = 0;
};

/// Starts `program` with `arguments`, its standard output and error appended to `output_file`.
[[nodiscard]] Result<std::unique_ptr<ChildProcess>> start_child(const std::filesystem::path& program,
                                                                const std::vector<std::string>& arguments,
                                                                const std::filesystem::path& output_file);

}  // namespace korrimand::platform
