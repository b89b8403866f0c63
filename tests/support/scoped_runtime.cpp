#include "support/scoped_runtime.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

namespace korrimand::testing_support {

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = std::filesystem::temp_directory_path() / fmt::format("korrimand-test-{}-{}", stamp, counter++);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedRuntimeDir::ScopedRuntimeDir() {
  if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous_ = old;
  ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
}

ScopedRuntimeDir::~ScopedRuntimeDir() {
  if (previous_) {
    ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace korrimand::testing_support
