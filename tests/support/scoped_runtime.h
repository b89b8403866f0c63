#pragma once
// Test fixtures' helpers: a scratch folder, and a private runtime folder (XDG_RUNTIME_DIR) so that
// tests never see or touch the user's own virtual ports or daemon socket.

#include <filesystem>
#include <optional>
#include <string>

namespace korrimand::testing_support {

/// A fresh folder under the system's temporary folder, removed with everything in it when dropped.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Points XDG_RUNTIME_DIR at a scratch folder for its lifetime, then restores the old value.
class ScopedRuntimeDir {
 public:
  ScopedRuntimeDir();
  ~ScopedRuntimeDir();
  ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
  ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }

 private:
  ScratchFolder folder_;
  std::optional<std::string> previous_;
};

}  // namespace korrimand::testing_support
