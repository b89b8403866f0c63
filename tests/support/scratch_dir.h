#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end of
// the test.

#include <filesystem>
#include <string>
#include <string_view>

namespace korrimand::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  /// Writes `bytes` to the relative path, creating the folders above it.
  void write(const std::filesystem::path& relative, std::string_view bytes) const;
  /// The whole content of the relative path; fails the test when it cannot be read.
  [[nodiscard]] std::string read(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace korrimand::test
