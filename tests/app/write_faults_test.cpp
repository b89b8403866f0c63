// The program killed at each step of a file write (the platform's fault switch), for the files the
// verbs write: afterwards the file holds the old content or the new one, whole, never a mix and
// never nothing. The program runs as a process of its own, on either platform.

#include "platform/write_faults.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>

#include "base/utf8_path.h"
#include "packages/package_fixtures.h"
#include "platform/child_process.h"
#include "platform/temporary_names.h"
#include "support/built_paths.h"
#include "support/process.h"
#include "support/scoped_runtime.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// The working folder changed for a while: the program writes an export there.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedWorkingFolder() { fs::current_path(old_); }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  fs::path old_;
};

// Folders of one run: APPDATA (the data folder is its "Korrimand") and the working folder.
struct FaultRun {
  fs::path appdata;
  fs::path work() const { return appdata / "work"; }
  fs::path data() const { return appdata / "Korrimand"; }

  // The program's exit code; -1 when it did not start or end within a minute.
  int run(const std::vector<std::string>& args) const {
    fs::create_directories(work());
    const test::ScopedVariable data_home("APPDATA", utf8_of(appdata));
    const ScopedWorkingFolder here(work());
    auto child = platform::start_child(test::built::program, args, appdata / "output.txt");
    if (!child) return -1;
    return (*child)->wait(std::chrono::minutes(1)).value_or(-1);
  }
};

// How many temporary files of `target` lie in its folder.
int temporaries_beside(const fs::path& target) {
  int found = 0;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    found += platform::temporary_writer(utf8_of(entry.path().filename()), utf8_of(target.filename())) ? 1 : 0;
  }
  return found;
}

struct FaultScenario {
  const char* name;
  std::vector<std::string> args;
  const char* file;  ///< relative to APPDATA
  std::function<void(const FaultRun&)> prepare;
};

// The first run writes the starter profiles; every scenario starts after it.
void first_run(const FaultRun& run) { ASSERT_EQ(run.run({"version"}), 0); }

const std::array<FaultScenario, 4> fault_scenarios{{
    {"brightness", {"brightness", "40"}, "Korrimand/deck-brightness.txt",
     [](const FaultRun& run) {
       first_run(run);
       test::spit(run.data() / "deck-brightness.txt", "70");
     }},
    {"init_force", {"init", "--force"}, "Korrimand/profiles/code.json",
     [](const FaultRun& run) {
       first_run(run);
       test::spit(run.data() / "profiles" / "code.json",
                  "{\n  \"name\": \"code\",\n  \"programs\": [\"code.exe\"],\n  \"pages\": [[{\"label\": \"MINE\"}]]\n}\n");
     }},
    {"deck_export", {"deck", "export", "code", "--force"}, "work/code.deck",
     [](const FaultRun& run) {
       first_run(run);
       test::spit(run.work() / "code.deck", "an older export\n");
     }},
    {"package_upgrade", {"package", "install", "p.korrimand"}, "Korrimand/packages/com.example.lights.korrimand",
     [](const FaultRun& run) {
       first_run(run);
       test::spit(run.work() / "p.korrimand", test::package_text("com.example.lights"));
       ASSERT_EQ(run.run({"package", "install", "p.korrimand"}), 0);
       test::spit(run.work() / "p.korrimand", test::package_text("com.example.lights", {{"version", "1.3.0"}}));
     }},
}};

constexpr std::array<const char*, 5> fault_steps{"created", "half_written", "written", "flushed", "renamed"};

class WriteFaults : public testing::TestWithParam<FaultScenario> {};

TEST_P(WriteFaults, KilledAtEachStepLeavesTheOldFileOrTheNewWhole) {
  const auto& scenario = GetParam();
  const test::ScopedRuntimeDir runtime;  // no running daemon takes the work
  test::ScratchDir clean_folder;
  const FaultRun clean{clean_folder.path()};
  scenario.prepare(clean);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const auto old_content = test::slurp(clean.appdata / scenario.file);
  ASSERT_TRUE(old_content);
  const auto finished = clean.run(scenario.args);
  const auto new_content = test::slurp(clean.appdata / scenario.file);
  ASSERT_TRUE(new_content);
  ASSERT_NE(*new_content, *old_content) << "the scenario must change the file";

  for (const char* step : fault_steps) {
    SCOPED_TRACE(step);
    test::ScratchDir folder;
    const FaultRun faulty{folder.path()};
    scenario.prepare(faulty);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const auto target = faulty.appdata / scenario.file;
    int killed = -1;
    {
      const test::ScopedVariable fault(platform::write_fault_variable,
                                    std::string(step) + ":" + fs::path(scenario.file).filename().string());
      killed = faulty.run(scenario.args);
    }
    ASSERT_EQ(killed, platform::write_fault_exit_code) << "the switch never fired";
    const auto left = test::slurp(target);
    ASSERT_TRUE(left) << "nothing is left where the file was";
    const bool after_rename = std::string_view(step) == "renamed";
    EXPECT_EQ(*left, after_rename ? *new_content : *old_content);
    // What the next run sees: the same content, and the verb still works; it takes away the
    // temporary file the killed run left.
    EXPECT_EQ(faulty.run(scenario.args), finished);
    EXPECT_EQ(test::slurp(target), new_content);
    EXPECT_EQ(temporaries_beside(target), 0) << "a killed write's temporary file stays";
  }
}

INSTANTIATE_TEST_SUITE_P(Verbs, WriteFaults, testing::ValuesIn(fault_scenarios),
                         [](const testing::TestParamInfo<FaultScenario>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace korrimand
