#pragma once
// A data folder of the test's own for the toggle and timer state, which is process-wide: each test
// starts with none and leaves none behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "actions/timers.h"
#include "actions/toggles.h"
#include "support/environment.h"
#include "support/scratch_dir.h"

namespace korrimand::test {

class ActionStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appdata_ = environment("APPDATA");
    set_environment("APPDATA", scratch_.path().string());
    actions::load_toggles(data_folder());
    actions::load_timers(data_folder());
  }
  void TearDown() override {
    set_environment("APPDATA", appdata_);
    actions::load_toggles(scratch_.path() / "none");
    actions::load_timers(scratch_.path() / "none");
  }
  [[nodiscard]] std::filesystem::path data_folder() const { return scratch_.path() / "Korrimand"; }
  [[nodiscard]] std::string data_file(std::string_view name) const {
    return scratch_.read(std::filesystem::path("Korrimand") / name);
  }

  ScratchDir scratch_;
  std::optional<std::string> appdata_;
};

}  // namespace korrimand::test
