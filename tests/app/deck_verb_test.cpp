// `korrimand deck` (and `profile`), run as a user runs it, each run with a data folder of its own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "picture/image.h"
#include "picture/test_pictures.h"
#include "profile/base64.h"
#include "profile/profile_json.h"
#include "profile/profiles_folder.h"
#include "profile/starters.h"
#include "support/process.h"
#include "support/run_korrimand.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using test::RunResult;
using test::ScratchDir;

// One machine: a data folder provisioned by a first start, and a working folder for deck files.
struct Machine {
  // The root passed as APPDATA to every run of this machine. Each Machine has its own, so machines
  // share no state.
  ScratchDir appdata;
  fs::path profiles = appdata.path() / "Korrimand" / "profiles";
  fs::path work = appdata.path() / "work";

  // The version run's exit code is checked here, so a failed first start shows up at construction
  // rather than in later expectations.
  Machine() {
    fs::create_directories(work);
    EXPECT_EQ(run({"version"}).exit_code, 0);
  }
  // Runs the program with this machine's data root and work folder, returning its exit code and
  // output lines.
  RunResult run(const std::vector<std::string>& args) const { return test::run_korrimand(appdata.path(), work, args); }
  // Reads a file given relative to the profiles folder.
  std::string read(const fs::path& relative) const { return appdata.read(fs::path("Korrimand/profiles") / relative); }
};

// One line per starter profile: name, page count and tile count, in profile order rather than
// alphabetical order.
const std::vector<std::string> starter_listing{
    "default  2 page(s), 24 tile(s)",
    "chrome  1 page(s), 12 tile(s)",
    "code  1 page(s), 12 tile(s)",
    "outlook  1 page(s), 12 tile(s)",
};

// deck alone, deck list and profile ls all give the same listing.
TEST(DeckVerb, ListsEveryProfileInProfileOrderByAnyOfItsNames) {
  Machine machine;
  for (const auto& args : std::vector<std::vector<std::string>>{{"deck"}, {"deck", "list"}, {"profile", "ls"}}) {
    const auto result = machine.run(args);
    EXPECT_EQ(result.exit_code, 0) << args.back();
    EXPECT_EQ(result.lines, starter_listing) << args.back();
  }
}

// A package is named by dropping the last dot segment of an extension action or widget id, so
// com.example.lights.on gives com.example.lights. The listing shows both packages. The empty
// second page counts as a page, and the tile counts once.
TEST(DeckVerb, ListNamesThePackagesAProfileNeeds) {
  Machine machine;
  machine.appdata.write("Korrimand/profiles/lights.json", R"({"name": "lights", "pages": [[
    {"label": "L", "hold": {"type": "toggle", "state": "toggle.l",
                            "on": {"type": "extension", "action": "com.example.lights.on"}},
     "live": {"widget": "com.example.weather.now"}}], []]})");
  const auto result = machine.run({"deck", "list"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.lines, ::testing::Contains("lights  2 page(s), 1 tile(s)  needs com.example.lights, com.example.weather"));
}

// logo is used by two tiles but counts as one picture, which together with the backdrop makes 2.
// save is another name for export, and it refuses to overwrite without --force. Note that --all
// does not act as --force for import. A refused import writes no pictures, while a forced one
// reproduces the JSON and both PNGs byte for byte.
TEST(DeckVerb, MovesAProfileWithItsPicturesToAnotherMachineByteForByte) {
  Machine first;
  const std::string logo = encode_png(test::gradient_image(5, 4, true)).value();
  const std::string night = encode_png(test::gradient_image(32, 24)).value();
  first.appdata.write("Korrimand/profiles/icons/logo.png", logo);
  first.appdata.write("Korrimand/profiles/backdrops/night.png", night);
  auto profile = profile_from_json(starter_profiles()[0].text);
  ASSERT_TRUE(profile);
  profile->pages[0][0].icon = "icons/logo.png";
  profile->pages[1][3].icon = "icons/logo.png";
  profile->screen = ScreenSpec{.color = "", .image = "backdrops/night.png", .tint = 30};
  ASSERT_TRUE(save_profiles(first.profiles, {*profile}));

  const auto exported = first.run({"deck", "export", "default"});
  EXPECT_EQ(exported.exit_code, 0);
  EXPECT_THAT(exported.lines, ElementsAre("wrote default with 2 picture(s) to default.deck"));
  const auto again = first.run({"deck", "save", "default"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_THAT(again.lines, ElementsAre("error: default.deck exists. Re-run with --force to replace it."));

  Machine second;
  fs::copy_file(first.work / "default.deck", second.work / "default.deck");
  const auto refused = second.run({"deck", "import", "default.deck", "--all"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.lines, ElementsAre("default - 2 page(s), 2 picture(s)",
                                         fmt::format("error: {} already has a profile called default. Re-run with "
                                                     "--force to replace it.",
                                                     second.profiles.string())));
  EXPECT_FALSE(fs::exists(second.profiles / "icons"));

  const auto imported = second.run({"deck", "import", "default.deck", "--force"});
  EXPECT_EQ(imported.exit_code, 0);
  EXPECT_THAT(imported.lines, ElementsAre("default - 2 page(s), 2 picture(s)",
                                          fmt::format("imported to {}", (second.profiles / "default.json").string())));
  EXPECT_EQ(second.read("default.json"), first.read("default.json"));
  EXPECT_EQ(second.read("icons/logo.png"), logo);
  EXPECT_EQ(second.read("backdrops/night.png"), night);
}

// The output path is taken relative to the work folder, and its folder is not created. Once it
// exists, the export succeeds. load is another name for import, and the imported chrome profile
// equals the starter it came from.
TEST(DeckVerb, ExportWritesWhereToldAndLoadImportsIt) {
  Machine first;
  const auto exported = first.run({"profile", "export", "chrome", "out/browser.deck"});
  EXPECT_EQ(exported.exit_code, 1) << "the folder of the output is not made for it";
  EXPECT_THAT(exported.lines, ElementsAre("error: writing out/browser.deck: No such file or directory"));
  fs::create_directories(first.work / "out");
  EXPECT_THAT(first.run({"profile", "export", "chrome", "out/browser.deck"}).lines,
              ElementsAre("wrote chrome with 0 picture(s) to out/browser.deck"));

  Machine second;
  fs::remove(second.profiles / "chrome.json");
  fs::copy_file(first.work / "out/browser.deck", second.work / "browser.deck");
  const auto imported = second.run({"deck", "load", "browser.deck"});
  EXPECT_EQ(imported.exit_code, 0);
  const auto original = profile_from_json(starter_profiles()[1].text);
  const auto arrived = profile_from_json(second.read("chrome.json"));
  ASSERT_TRUE(arrived);
  EXPECT_EQ(*arrived, *original);
}

// Export reports each needed package as not installed, with no version. A version is then written
// into the deck's requires entry. The import still succeeds and lists both packages as missing.
TEST(DeckVerb, ExportAndImportReportThePackagesTheProfileNeeds) {
  Machine first;
  first.appdata.write("Korrimand/profiles/lights.json", R"({"name": "lights", "pages": [[
    {"label": "ON", "tap": {"type": "extension", "action": "com.example.lights.on"}},
    {"label": "SKY", "live": {"widget": "com.example.weather.sky"}}]]})");
  const auto exported = first.run({"deck", "export", "lights"});
  EXPECT_EQ(exported.exit_code, 0);
  EXPECT_THAT(exported.lines,
              ElementsAre("wrote lights with 0 picture(s) to lights.deck",
                          "  it needs com.example.lights (not installed here, so no version is claimed)",
                          "  it needs com.example.weather (not installed here, so no version is claimed)"));

  Machine second;
  auto deck = nlohmann::ordered_json::parse(first.appdata.read("work/lights.deck"));
  deck["requires"][0]["version"] = "1.2.0";
  second.appdata.write("work/lights.deck", deck.dump(2));
  const auto imported = second.run({"deck", "import", "lights.deck"});
  EXPECT_EQ(imported.exit_code, 0) << "what is missing does not stop the import";
  EXPECT_THAT(imported.lines,
              ElementsAre("lights - 1 page(s), 0 picture(s)",
                          fmt::format("imported to {}", (second.profiles / "lights.json").string()),
                          "2 thing(s) it needs are not here:", "  com.example.lights is not installed or is switched off",
                          "  com.example.weather is not installed or is switched off",
                          "what it does without them still works; the rest says so when pressed"));
}

// Every file of the data folder as it stands, by path.
std::map<std::string, std::string> every_file(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().string()] = test::slurp(entry.path()).value_or("");
  }
  return files;
}

// A crafted deck whose picture entry names a profile must not replace it, with or without --force.
TEST(DeckVerb, RefusesAPictureEntryThatNamesAProfile) {
  // The picture entry chrome.json is refused by its file extension, so the chrome profile is never
  // replaced, with or without --force. deck.log is removed from both sides before the comparison,
  // and every other file must be unchanged.
  Machine machine;
  const nlohmann::ordered_json deck{
      {"schemaVersion", 1},
      {"profile", {{"name", "evil"}, {"pages", {{{{"label", "A"}}}}}}},
      {"icons", {{"chrome.json", base64_encode(encode_png(test::gradient_image(2, 2)).value())}}},
  };
  machine.appdata.write("work/evil.deck", deck.dump(2));
  const auto before = every_file(machine.appdata.path() / "Korrimand");
  for (const auto& args : std::vector<std::vector<std::string>>{{"deck", "import", "evil.deck"},
                                                                {"deck", "import", "evil.deck", "--force"}}) {
    const auto result = machine.run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.lines, ElementsAre("evil - 1 page(s), 1 picture(s)",
                                          "error: chrome.json is not a picture (png, jpg, jpeg, gif, bmp or ico)"));
    auto after = every_file(machine.appdata.path() / "Korrimand");
    after.erase((machine.appdata.path() / "Korrimand" / "deck.log").string());
    auto expected = before;
    expected.erase((machine.appdata.path() / "Korrimand" / "deck.log").string());
    EXPECT_EQ(after, expected);
  }
  // The listing still shows exactly the starters, with no evil profile.
  EXPECT_EQ(machine.run({"deck"}).lines, starter_listing);
}

// A parent-relative path and an absolute path are both refused. Nothing is written, not even the
// valid a.png entry that comes before the bad one, and the profile is not added either.
TEST(DeckVerb, RefusesADeckThatWritesOutsideTheProfilesFolder) {
  for (const std::string path : {"../x.png", "/etc/x"}) {
    SCOPED_TRACE(path);
    Machine machine;
    const nlohmann::ordered_json deck{
        {"schemaVersion", 1},
        {"profile", {{"name", "evil"}, {"pages", {{{{"label", "A"}}}}}}},
        {"icons", {{"a.png", "YQ=="}, {path, "eA=="}}},
    };
    machine.appdata.write("work/evil.deck", deck.dump(2));
    const auto before = machine.run({"deck"}).lines;
    const auto result = machine.run({"deck", "import", "evil.deck"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.lines, ElementsAre("evil - 1 page(s), 2 picture(s)",
                                          fmt::format("error: {} is not a path inside the profiles folder", path)));
    EXPECT_FALSE(fs::exists(machine.profiles / "a.png"));
    EXPECT_FALSE(fs::exists(machine.profiles / "evil.json"));
    EXPECT_FALSE(fs::exists(machine.profiles.parent_path() / "x.png"));
    EXPECT_EQ(machine.run({"deck"}).lines, before);
  }
}

// --force is not taken as the deck name. Profile names and subcommands are case-sensitive, so
// Default and List are refused. Each error is the only output line and sets exit code 1.
TEST(DeckVerb, SaysWhatItNeedsAndWhatItDoesNotKnow) {
  Machine machine;
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases{
      {{"deck", "export"}, "which deck? try: korrimand deck export default"},
      {{"deck", "export", "--force"}, "which deck? try: korrimand deck export default"},
      {{"deck", "export", "Default"}, "no profile called Default; try: korrimand deck list"},
      {{"deck", "import"}, "which file? try: korrimand deck import work.deck"},
      {{"deck", "frob"}, "unknown deck command frob; try: list | export <name> [file] | import <file> [--force]"},
      {{"profile", "List"}, "unknown deck command List; try: list | export <name> [file] | import <file> [--force]"},
  };
  for (const auto& c : cases) {
    const auto result = machine.run(c.args);
    EXPECT_EQ(result.exit_code, 1) << c.error;
    EXPECT_THAT(result.lines, ElementsAre("error: " + c.error));
  }
}

// A profile file that does not parse makes the whole listing fail, with a single error line naming
// that file.
TEST(DeckVerb, ReportsAProfilesFolderThatDoesNotLoad) {
  Machine machine;
  machine.appdata.write("Korrimand/profiles/broken.json", "{");
  const auto result = machine.run({"deck", "list"});
  EXPECT_EQ(result.exit_code, 1);
  ASSERT_EQ(result.lines.size(), 1u);
  EXPECT_THAT(result.lines[0], ::testing::StartsWith(fmt::format("error: parsing {}", (machine.profiles / "broken.json").string())));
}

}  // namespace
}  // namespace korrimand
