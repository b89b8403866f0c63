#include "support/scoped_runtime.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

namespace korrimand::test {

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

}  // namespace korrimand::test
