#pragma once
// A data folder of the test's own, with the toggle and timer state read from it: each test starts
// with none.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "actions/action_state.h"
#include "support/environment.h"
#include "support/scratch_dir.h"

namespace korrimand::test {

class ActionStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appdata_ = environment("APPDATA");
    set_environment("APPDATA", scratch_.path().string());
    actions_ = actions::load_action_state(data_folder());
  }
  void TearDown() override { set_environment("APPDATA", appdata_); }
  [[nodiscard]] std::filesystem::path data_folder() const { return scratch_.path() / "Korrimand"; }
  [[nodiscard]] std::string data_file(std::string_view name) const {
    return scratch_.read(std::filesystem::path("Korrimand") / name);
  }

  ScratchDir scratch_;
  std::optional<std::string> appdata_;
  actions::ActionState actions_;
};

}  // namespace korrimand::test
