/*
 * Saves the old XDG_RUNTIME_DIR and LOCALAPPDATA, points both at the scratch folder, and puts the
 * saved values back in the destructor.
 */
#include "support/scoped_runtime.h"

#include "base/utf8_path.h"
#include "support/environment.h"

namespace korrimand::test {

ScopedRuntimeDir::ScopedRuntimeDir() {
  previous_ = environment("XDG_RUNTIME_DIR");
  previous_local_ = environment("LOCALAPPDATA");
  set_environment("XDG_RUNTIME_DIR", utf8_of(folder_.path()));
  set_environment("LOCALAPPDATA", utf8_of(folder_.path()));
}

ScopedRuntimeDir::~ScopedRuntimeDir() {
  set_environment("XDG_RUNTIME_DIR", previous_);
  set_environment("LOCALAPPDATA", previous_local_);
}

}  // namespace korrimand::test
