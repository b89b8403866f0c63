// `korrimand init` and the first-run provisioning, run as a user runs them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profile/starters.h"
#include "support/run_korrimand.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using test::run_korrimand;
using test::ScratchDir;

// Each test gets a fresh scratch folder that is passed to run_korrimand for both of its folder
// arguments.
class InitVerb : public ::testing::Test {
 protected:
  ScratchDir appdata;
  fs::path profiles = appdata.path() / "Korrimand" / "profiles";

  test::RunResult run(const std::vector<std::string>& args) { return run_korrimand(appdata.path(), appdata.path(), args); }
  std::string read(const std::string& name) { return appdata.read(fs::path("Korrimand/profiles") / name); }
  // Each starter profile on disk must equal its carried text, and vever_bg.png must equal the
  // sample backdrop byte for byte.
  void expect_starters_as_carried() {
    for (const auto& starter : starter_profiles()) EXPECT_EQ(read(fmt::format("{}.json", starter.name)), starter.text);
    EXPECT_EQ(read("vever_bg.png"), sample_backdrop());
  }
};

// Expected when all four starters are already present.
const std::string already_existed = "4 profile(s) already existed; `korrimand init --force` overwrites them";

// On a first run `init` does the writing and says so once, rather than reporting the start-up's
// starters as profiles that already existed.
TEST_F(InitVerb, OnAFirstRunInitWritesTheStartersAndSaysSoOnce) {
  // Starting on an empty folder, `init` itself reports each starter it wrote, with no separate
  // "already existed" line. A second `init` then reports only that all four exist.
  const auto first = run({"init"});
  EXPECT_EQ(first.exit_code, 0);
  std::vector<std::string> expected{"first run: wrote vever_bg.png to the profiles folder"};
  for (const auto& starter : starter_profiles()) {
    expected.push_back(fmt::format("wrote {}", (profiles / fmt::format("{}.json", starter.name)).string()));
  }
  expected.push_back("edit them, then run: korrimand sync");
  EXPECT_EQ(first.lines, expected);
  expect_starters_as_carried();

  const auto again = run({"init"});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_THAT(again.lines, ElementsAre(already_existed));
}

// Every starter is replaced with "{}" and the backdrop is deleted. `--force` runs first and is the
// run that reports restoring the backdrop; by the `--all` pass it already exists, so only the
// starters are reported as rewritten.
TEST_F(InitVerb, ForceRewritesEveryStarterAndTheDeletedSampleReturns) {
  ASSERT_EQ(run({"version"}).exit_code, 0);
  for (const auto& starter : starter_profiles()) appdata.write(fs::path("Korrimand/profiles") / fmt::format("{}.json", starter.name), "{}");
  fs::remove(profiles / "vever_bg.png");

  for (const char* flag : {"--force", "--all"}) {
    SCOPED_TRACE(flag);
    const auto result = run({"init", flag});
    EXPECT_EQ(result.exit_code, 0);
    std::vector<std::string> expected;
    if (std::string_view(flag) == "--force") expected.push_back("first run: wrote vever_bg.png to the profiles folder");
    for (const auto& starter : starter_profiles()) {
      expected.push_back(fmt::format("wrote {}", (profiles / fmt::format("{}.json", starter.name)).string()));
    }
    expected.push_back("edit them, then run: korrimand sync");
    EXPECT_EQ(result.lines, expected);
    expect_starters_as_carried();
  }
}

// Three starters are deleted and chrome.json holds the user's own "mine". Only the three are
// written, in carried order, and chrome.json counts as existing and stays unchanged.
TEST_F(InitVerb, WritesOnlyTheMissingStarters) {
  ASSERT_EQ(run({"version"}).exit_code, 0);
  for (const char* name : {"default.json", "code.json", "outlook.json"}) fs::remove(profiles / name);
  appdata.write("Korrimand/profiles/chrome.json", "mine");

  const auto result = run({"init"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.lines, ElementsAre(fmt::format("wrote {}", (profiles / "default.json").string()),
                                        fmt::format("wrote {}", (profiles / "code.json").string()),
                                        fmt::format("wrote {}", (profiles / "outlook.json").string()),
                                        "1 profile(s) already existed; `korrimand init --force` overwrites them",
                                        "edit them, then run: korrimand sync"));
  EXPECT_EQ(read("chrome.json"), "mine");
}

// A profile whose extension is upper-case ".JSON" does not count, so the start-up still treats the
// folder as a first run and provisions all four starters.
TEST_F(InitVerb, AnUpperCaseExtensionDoesNotCountAsAProfileAtStart) {
  appdata.write("Korrimand/profiles/old.JSON", "{}");
  const auto result = run({"version"});
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_FALSE(result.lines.empty());
  EXPECT_EQ(result.lines[0], fmt::format("first run: wrote 4 starter profile(s) to {}", profiles.string()));
  expect_starters_as_carried();
}

}  // namespace
}  // namespace korrimand
