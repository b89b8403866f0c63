// The data folder as the Windows program finds it: %APPDATA%\Korrimand, or the program's own
// folder when portable.txt lies beside the executable.

#include "home/data_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/system.h"
#include "support/environment.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// Points APPDATA at a fresh scratch folder for each test and restores the old value afterwards.
class WindowsDataDir : public testing::Test {
 protected:
  void SetUp() override {
    appdata_ = test::environment("APPDATA");
    test::set_environment("APPDATA", scratch_.path().string());
  }
  void TearDown() override {
    test::set_environment("APPDATA", appdata_);
    std::error_code ignored;
    // The error-code overload never throws, so this is harmless when `marker_` is empty. The
    // marker lies beside the real test executable and would make every later run portable if it
    // stayed.
    fs::remove(marker_, ignored);
  }
  test::ScratchDir scratch_;
  std::optional<std::string> appdata_;
  fs::path marker_;
};

TEST_F(WindowsDataDir, ExecutablePathIsThisTestProgram) {
  const auto self = platform::executable_path();
  ASSERT_TRUE(self);
  EXPECT_TRUE(self->is_absolute()) << *self;
  EXPECT_EQ(self->filename(), "korrimand_tests.exe");
  EXPECT_TRUE(fs::is_regular_file(*self));
}

TEST_F(WindowsDataDir, AppDataHoldsTheDataFolderUnlessPortable) {
  // `data_dir` creates the Korrimand folder as well as naming it, as the directory check confirms.
  EXPECT_EQ(data_dir(), scratch_.path() / "Korrimand");
  EXPECT_TRUE(fs::is_directory(scratch_.path() / "Korrimand"));
  EXPECT_FALSE(is_portable());

  const auto program_folder = platform::executable_path()->parent_path();
  marker_ = program_folder / "portable.txt";
  // Writes an empty file: the marker counts by existing, whatever it holds.
  std::ofstream(marker_) << "";
  EXPECT_TRUE(is_portable());
  EXPECT_EQ(data_dir(), program_folder);
}

TEST_F(WindowsDataDir, EnvironmentVariablesReadBackAsUtf8) {
  test::set_environment("KORRIMAND_TEST_VALUE", "caf\xC3\xA9 \xE2\x9C\x93");
  EXPECT_EQ(platform::environment_variable("KORRIMAND_TEST_VALUE"), "caf\xC3\xA9 \xE2\x9C\x93");
  test::set_environment("KORRIMAND_TEST_VALUE", "");
  EXPECT_EQ(platform::environment_variable("KORRIMAND_TEST_VALUE"), std::nullopt);  // empty counts as unset
  // `std::nullopt` removes the variable outright rather than emptying it.
  test::set_environment("KORRIMAND_TEST_VALUE", std::nullopt);
  EXPECT_EQ(platform::environment_variable("KORRIMAND_TEST_VALUE"), std::nullopt);
}

TEST(WindowsLocalTime, IsTheSystemsBrokenDownLocalTime) {
  const auto now = platform::local_time_now();
  // Only ranges are checked, since the actual time is unknown; weekday runs 0 to 6.
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.weekday >= 0 && now.weekday <= 6);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
}

}  // namespace
}  // namespace korrimand
