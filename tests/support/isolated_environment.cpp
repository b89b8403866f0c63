// Every test process starts with its own data folder and runtime folder, so a test that logs or
// looks for a daemon never touches the user's own. Tests that need a folder of their own set the
// variables themselves and put these values back afterwards.

#include <filesystem>
#include <random>
#include <string>

#include "base/utf8_path.h"
#include "support/environment.h"

namespace {

class IsolatedEnvironment {
 public:
  IsolatedEnvironment() {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path() / ("korrimand-tests-" + std::to_string(seed()));
    std::filesystem::create_directories(base / "run");
    std::filesystem::permissions(base / "run", std::filesystem::perms::owner_all);
    korrimand::test::set_environment("APPDATA", korrimand::utf8_of(base));
    // The runtime folder: XDG_RUNTIME_DIR/korrimand on Linux, LOCALAPPDATA\Korrimand on Windows.
    korrimand::test::set_environment("XDG_RUNTIME_DIR", korrimand::utf8_of(base / "run"));
    korrimand::test::set_environment("LOCALAPPDATA", korrimand::utf8_of(base / "run"));
    base_ = base;
  }
  ~IsolatedEnvironment() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

 private:
  std::filesystem::path base_;
};

const IsolatedEnvironment isolated_environment;

}  // namespace
