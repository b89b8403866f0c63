#pragma once
// A fresh folder under the system's temporary folder for one test, removed when the test ends.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace korrimand::testing_support {

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<unsigned> counter{0};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("korrimand-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(stamp) +
             "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  /// Writes a file inside the folder, creating the folders above it.
  void write(std::string_view relative, std::string_view content) const {
    const auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    ASSERT_TRUE(platform::replace_file(target, content).has_value()) << target;
  }

  /// The content of a file inside the folder, or "<missing>".
  [[nodiscard]] std::string read(std::string_view relative) const {
    return platform::read_file(path_ / relative).value_or("<missing>");
  }

 private:
  std::filesystem::path path_;
};

}  // namespace korrimand::testing_support
