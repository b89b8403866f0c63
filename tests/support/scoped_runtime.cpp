#include "support/scoped_runtime.h"

#include "support/environment.h"

namespace korrimand::test {

ScopedRuntimeDir::ScopedRuntimeDir() {
  previous_ = environment("XDG_RUNTIME_DIR");
  previous_local_ = environment("LOCALAPPDATA");
  set_environment("XDG_RUNTIME_DIR", folder_.path().string());
  set_environment("LOCALAPPDATA", folder_.path().string());
}

ScopedRuntimeDir::~ScopedRuntimeDir() {
  set_environment("XDG_RUNTIME_DIR", previous_);
  set_environment("LOCALAPPDATA", previous_local_);
}

}  // namespace korrimand::test
