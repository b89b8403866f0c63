// Every test process starts with its own data folder and runtime folder, so a test that logs or
// looks for a daemon never touches the user's own. Tests that need a folder of their own set the
// variables themselves and put these values back afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class IsolatedEnvironment {
 public:
  IsolatedEnvironment() {
    const auto base = std::filesystem::temp_directory_path() / ("korrimand-tests-" + std::to_string(getpid()));
    std::filesystem::create_directories(base / "run");
    std::filesystem::permissions(base / "run", std::filesystem::perms::owner_all);
    setenv("APPDATA", base.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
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
