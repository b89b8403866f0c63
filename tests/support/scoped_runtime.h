#pragma once
// A private runtime folder (XDG_RUNTIME_DIR on Linux, LOCALAPPDATA on Windows) so that
// tests never see or touch the user's own virtual ports or daemon socket.

#include <filesystem>
#include <optional>
#include <string>

#include "support/scratch_dir.h"

namespace korrimand::test {

/// Points XDG_RUNTIME_DIR and LOCALAPPDATA at a scratch folder for its lifetime, then restores the
/// old values.
class ScopedRuntimeDir {
 public:
  ScopedRuntimeDir();
  ~ScopedRuntimeDir();
  ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
  ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }

 private:
  ScratchDir folder_;
  std::optional<std::string> previous_;
  std::optional<std::string> previous_local_;
};

}  // namespace korrimand::test
