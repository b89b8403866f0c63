// The program killed at each step of a file write (the platform's fault switch), for the files the
// verbs write: afterwards the file holds the old content or the new one, whole, never a mix and
// never nothing. And a data folder that is full or read-only (a small tmpfs of the test's own, which
// needs root): the verbs fail with the system's reason and leave what was there.

#include "platform/write_faults.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <array>
#include <functional>
#include <map>

#include "packages/package_fixtures.h"
#include "support/process.h"
#include "support/run_korrimand.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// Folders of one run: APPDATA (the data folder is its "Korrimand") and the working folder.
struct FaultRun {
  fs::path appdata;
  fs::path work() const { return appdata / "work"; }
  fs::path data() const { return appdata / "Korrimand"; }
  test::RunResult run(const std::vector<std::string>& args) const { return test::run_korrimand(appdata, work(), args); }
};

struct FaultScenario {
  const char* name;
  std::vector<std::string> args;
  const char* file;  ///< relative to APPDATA
  std::function<void(const FaultRun&)> prepare;
};

// The first run writes the starter profiles; every scenario starts after it.
void first_run(const FaultRun& run) {
  fs::create_directories(run.work());
  ASSERT_EQ(run.run({"version"}).exit_code, 0);
}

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
       ASSERT_EQ(run.run({"package", "install", "p.korrimand"}).exit_code, 0);
       test::spit(run.work() / "p.korrimand", test::package_text("com.example.lights", {{"version", "1.3.0"}}));
     }},
}};

constexpr std::array<const char*, 5> fault_steps{"created", "half_written", "written", "flushed", "renamed"};

class WriteFaults : public testing::TestWithParam<FaultScenario> {};

TEST_P(WriteFaults, KilledAtEachStepLeavesTheOldFileOrTheNewWhole) {
  const auto& scenario = GetParam();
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
    test::RunResult killed;
    {
      test::ScopedVariable fault(platform::write_fault_variable,
                                 std::string(step) + ":" + fs::path(scenario.file).filename().string());
      killed = faulty.run(scenario.args);
    }
    ASSERT_EQ(killed.exit_code, platform::write_fault_exit_code) << "the switch never fired";
    const auto left = test::slurp(target);
    ASSERT_TRUE(left) << "nothing is left where the file was";
    const bool after_rename = std::string_view(step) == "renamed";
    EXPECT_EQ(*left, after_rename ? *new_content : *old_content);
    // What the next run sees: the same content, and the verb still works.
    EXPECT_EQ(faulty.run(scenario.args).exit_code, finished.exit_code);
    EXPECT_EQ(test::slurp(target), new_content);
  }
}

INSTANTIATE_TEST_SUITE_P(Verbs, WriteFaults, testing::ValuesIn(fault_scenarios),
                         [](const testing::TestParamInfo<FaultScenario>& row) { return std::string(row.param.name); });

// A tmpfs of `size` mounted on `folder` while the object lives; not mounted when the machine does
// not let the test mount.
class SmallDisk {
 public:
  SmallDisk(fs::path folder, const std::string& size) : path_(std::move(folder)) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] bool make_read_only() const {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Takes every free byte left.
  void fill() const {
    std::FILE* filler = std::fopen((path_ / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
    std::FILE* crumbs = std::fopen((path_ / "crumbs").c_str(), "wb");
    if (crumbs != nullptr) {
      while (std::fputc('x', crumbs) != EOF && std::fflush(crumbs) == 0) {
      }
      std::fclose(crumbs);
    }
  }

 private:
  fs::path path_;
  bool mounted_ = false;
};

// The files of the data folder with their content.
std::map<std::string, std::string> data_files(const fs::path& data) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), data).string()] = test::slurp(entry.path()).value_or("");
  }
  return files;
}

struct RefusedWrite {
  const char* name;
  bool read_only;  ///< else full
  std::vector<std::string> args;
  const char* reason;
};

class UnwritableDataFolder : public testing::TestWithParam<RefusedWrite> {};

TEST_P(UnwritableDataFolder, VerbsFailWithTheReasonAndLoseNothing) {
  const auto& row = GetParam();
  test::ScratchDir appdata;
  const FaultRun run{appdata.path()};
  const SmallDisk disk(run.data(), "512k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  first_run(run);
  test::spit(run.data() / "deck-brightness.txt", "70");
  auto before = data_files(run.data());
  ASSERT_GT(before.size(), 3u);
  if (row.read_only) {
    ASSERT_TRUE(disk.make_read_only());
  } else {
    disk.fill();
  }

  const auto refused = run.run(row.args);
  EXPECT_EQ(refused.exit_code, 1);
  std::string output;
  for (const auto& line : refused.lines) output += line + "\n";
  EXPECT_NE(output.find(row.reason), std::string::npos) << output;
  auto after = data_files(run.data());
  for (const char* room_takers : {"deck.log", "filler", "crumbs"}) {  // the log takes what room there is
    after.erase(room_takers);
    before.erase(room_takers);
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Verbs, UnwritableDataFolder,
    testing::Values(RefusedWrite{"full_brightness", false, {"brightness", "40"}, "No space left on device"},
                    RefusedWrite{"full_init", false, {"init", "--force"}, "No space left on device"},
                    RefusedWrite{"read_only_brightness", true, {"brightness", "40"}, "Read-only file system"},
                    RefusedWrite{"read_only_init", true, {"init", "--force"}, "Read-only file system"}),
    [](const testing::TestParamInfo<RefusedWrite>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace korrimand
