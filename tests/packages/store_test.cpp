/*
 * Tests the package store against a data folder that belongs to each test. Each fixture test
 * points APPDATA at a scratch folder and writes manifests either where a user keeps them or
 * straight into the store. It then calls the install, switch, remove, list and registry functions
 * and checks the store's file names, their contents and the lines logged. The tests expect an
 * enabled package as <id>.korrimand, a switched-off one as <id>.korrimand.off, and its granted
 * permissions in <id>.grants, one per line. SetUp must run before any store call, and log checks
 * see only what was written after SetUp noted the log's size.
 */
#include "packages/store.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "base/utf8_path.h"
#include "home/log.h"
#include "packages/dependencies.h"
#include "packages/package_fixtures.h"
#include "packages/registry.h"
#include "platform/files.h"
#include "support/environment.h"
#include "support/os_words.h"
#include "support/scratch_dir.h"
#include "support/whole_file.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::ElementsAre;

// A data folder of the test's own, and a folder beside it for the files a user installs from.
class PackageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process's log stays in the file its first line opened: note where that is, and how far it
    // reaches, before the data folder moves.
    log_line("package store test");
    log_ = log_path();
    // The byte count taken here is where logged() starts reading, so lines from earlier tests in
    // the same process, and SetUp's own line above, are left out.
    log_start_ = fs::file_size(log_);
    // appdata_ keeps whatever value was there before, possibly none, so TearDown can put it back.
    appdata_ = test::environment("APPDATA");
    // From here on, the code under test is expected to place its store at
    // scratch/Korrimand/packages, which store() and stored() spell out by hand.
    test::set_environment("APPDATA", utf8_of(scratch_.path()));
  }
  // gtest runs TearDown after a failed assertion or a skip as well, so the variable is restored
  // for later tests either way.
  void TearDown() override { test::set_environment("APPDATA", appdata_); }

  [[nodiscard]] fs::path store() const { return scratch_.path() / "Korrimand" / "packages"; }
  // Sources live under "work", outside the store, so an install has to copy the file rather than
  // find it already in place.
  [[nodiscard]] fs::path source(std::string_view name) const { return scratch_.path() / "work" / name; }

  // Writes a package file where a user keeps it; returns its path.
  fs::path offer(std::string_view name, const std::string& text) const {
    scratch_.write(fs::path("work") / name, text);
    return source(name);
  }
  // Puts a file straight into the store, as an earlier install would have.
  void stored(std::string_view name, const std::string& text) const {
    scratch_.write(fs::path("Korrimand/packages") / name, text);
  }
  [[nodiscard]] std::string stored_text(std::string_view name) const {
    return scratch_.read(fs::path("Korrimand/packages") / name);
  }
  // The store's file names, sorted.
  [[nodiscard]] std::vector<std::string> store_files() const {
    std::vector<std::string> names;
    // Lists through packages_dir(), the folder the code under test uses, not the fixture's own
    // store(), so a disagreement between the two would show up.
    for (const auto& entry : fs::directory_iterator(packages_dir())) names.push_back(utf8_of(entry.path().filename()));
    std::ranges::sort(names);
    return names;
  }
  // The messages logged since the test began, without their time stamps.
  [[nodiscard]] std::vector<std::string> logged() const {
    // Everything before log_start_ was written before this test began; a log that cannot be read
    // counts as empty.
    std::istringstream text(platform::read_file(log_, test::whole_file).value_or("").substr(log_start_));
    std::vector<std::string> lines;
    // Drops the first nine characters of each line, which the comment above takes as the time
    // stamp.
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(9));
    return lines;
  }

  // gtest builds a new fixture object for each test, so each test gets a fresh scratch folder.
  test::ScratchDir scratch_;
  std::optional<std::string> appdata_;
  fs::path log_;
  std::uintmax_t log_start_ = 0;
};

// Links need rights that a Windows account may lack; tests that make them skip without.
bool make_store_link(const fs::path& target, const fs::path& link) {
  // The error_code overload turns a refusal into a false result instead of an exception, so the
  // caller can skip.
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
}

std::vector<std::string> listed_ids(const std::vector<StoredPackage>& packages) {
  std::vector<std::string> lines;
  // Appends " off" to a switched-off package, so one ElementsAre checks both order and state; a
  // disabled com.a.lights-2 becomes "com.a.lights-2 off".
  for (const auto& p : packages) lines.push_back(p.manifest.id + (p.enabled ? "" : " off"));
  return lines;
}

TEST_F(PackageStoreTest, InstallsUnderTheIdWhateverTheFileIsCalled) {
  const std::string text = test::package_text("com.example.lights");
  // The source file's name has nothing to do with the id, so the stored names can come only from
  // the manifest.
  const auto file = offer("lights (1).korrimand", text);
  const auto installed = install_package(file, false);
  ASSERT_TRUE(installed) << installed.error().render();
  EXPECT_EQ(installed->id, "com.example.lights");
  EXPECT_THAT(store_files(), ElementsAre("com.example.lights.grants", "com.example.lights.korrimand"));
  EXPECT_EQ(stored_text("com.example.lights.korrimand"), text);
  // The manifest lists no permissions, so the grants file exists but holds no lines.
  EXPECT_EQ(stored_text("com.example.lights.grants"), "") << "it asked for nothing";
  EXPECT_TRUE(fs::exists(file)) << "the source stays where it was";
  EXPECT_THAT(listed_ids(list_packages()), ElementsAre("com.example.lights"));
}

TEST_F(PackageStoreTest, RefusesWithoutAcceptanceAndWritesNothing) {
  // Each case pairs a permission list with the sentence expected for it; the third shows that a
  // repeated permission is described again, in order.
  const std::pair<json, std::string> cases[] = {
      {{"network"}, "send requests to the internet"},
      {{"process.launch", "automation"},
       "start programs and open links, and to act on its own, without you pressing anything"},
      {{"automation", "network", "automation"},
       "act on its own, without you pressing anything, and to send requests to the internet, and to act on its own, "
       "without you pressing anything"},
  };
  for (const auto& [permissions, descriptions] : cases) {
    // Each pass overwrites the same source file, so only the last case's text is left on disk for
    // the accepted install below.
    const auto file = offer("asks.korrimand", test::package_text("com.example.asks", {{"permissions", permissions}}));
    EXPECT_EQ(install_package(file, false).error().render(),
              fmt::format("com.example.asks asks to {}. Re-run with --accept to allow it.", descriptions));
    EXPECT_THAT(store_files(), ElementsAre());
  }
  // Uses the third case's manifest, so the stored grant keeps the duplicate automation entry.
  ASSERT_TRUE(install_package(source("asks.korrimand"), true));
  EXPECT_THAT(store_files(), ElementsAre("com.example.asks.grants", "com.example.asks.korrimand"));
  // Grants are written in manifest order, one per line with a trailing newline, and duplicates are
  // not merged.
  EXPECT_EQ(stored_text("com.example.asks.grants"), "automation\nnetwork\nautomation\n");
  EXPECT_THAT(granted_permissions("com.example.asks"),
              ElementsAre(Permission::automation, Permission::network, Permission::automation));
  ASSERT_TRUE(remove_package("com.example.asks"));
  EXPECT_THAT(store_files(), ElementsAre()) << "the grant goes with the package";
}

// Text that is no valid manifest never reaches the store, whatever is wrong with it.
TEST_F(PackageStoreTest, RefusesBadFilesWithTheReadersMessageAndLeavesTheStoreAlone) {
  // Opens 200 arrays inside the "x" value, deeper than the reader allows, which yields its
  // "recursion limit exceeded" message.
  std::string deep = R"({"id": "com.a.b", "schemaVersion": 1, "x": )";
  deep += std::string(200, '[') + std::string(200, ']') + "}";
  std::string latin1 = test::package_text("com.example.lights", {{"name", "cafe"}});
  // Replaces the 'e' of "cafe" with the lone byte 0xE9, which is not valid UTF-8 on its own.
  latin1[latin1.find("cafe") + 3] = '\xE9';
  const std::pair<std::string, std::string> cases[] = {
      {latin1, "is not a Korrimand manifest: invalid unicode code point"},
      {deep, "is not a Korrimand manifest: recursion limit exceeded"},
      {test::package_text("com.example.lights", {{"id", "com.example/../../lights"}}), "package id com.example/"},
      {test::package_text("com.example.lights", {{"schemaVersion", 4294967296}}), "is not a Korrimand manifest: "},
  };
  for (const auto& [text, words] : cases) {
    const auto installed = install_package(offer("bad.korrimand", text), true);
    ASSERT_FALSE(installed) << text;
    EXPECT_THAT(installed.error().render(), ::testing::HasSubstr(words));
    EXPECT_THAT(store_files(), ElementsAre());
  }
  const auto huge = offer("huge.korrimand", test::package_text("com.example.lights"));
  // 50 << 20 is 52428800 bytes, fifty times the 1048576 limit in the message, and the resize pads
  // the file with zero bytes.
  fs::resize_file(huge, 50u << 20u);
  // The "reading" prefix shows the size is checked while reading, before any parsing.
  EXPECT_EQ(install_package(huge, true).error().render(),
            fmt::format("reading {}: larger than 1048576 bytes, which no package manifest is", utf8_of(huge)));
  EXPECT_THAT(store_files(), ElementsAre());
}

TEST_F(PackageStoreTest, ReinstallingASwitchedOffPackageKeepsItOff) {
  ASSERT_TRUE(install_package(offer("a.korrimand", test::package_text("com.example.lights")), false));
  // After this call, only the .off file is present, which makes the reinstall below the
  // switched-off case.
  ASSERT_TRUE(set_package_enabled("com.example.lights", false));
  const std::string newer = test::package_text("com.example.lights", {{"version", "1.3.0"}});
  const auto again = install_package(offer("b.korrimand", newer), false);
  ASSERT_TRUE(again) << again.error().render();
  // The newer manifest replaces the .off file in place, and the grants file from the first install
  // stays.
  EXPECT_THAT(store_files(), ElementsAre("com.example.lights.grants", "com.example.lights.korrimand.off"));
  EXPECT_EQ(stored_text("com.example.lights.korrimand.off"), newer);
  EXPECT_THAT(listed_ids(list_packages()), ElementsAre("com.example.lights off"));
}

// A grant that cannot be written (here a folder stands where it goes) undoes the install: a package
// new to the store is not there, and one installed before keeps the manifest it had.
TEST_F(PackageStoreTest, AnInstallWhoseGrantCannotBeWrittenLeavesTheStoreAsItWas) {
  const std::string older = test::package_text("com.example.lights", {{"permissions", {"network"}}});
  const std::string newer =
      test::package_text("com.example.lights", {{"permissions", {"process.launch"}}, {"version", "2.0.0"}});
  // Each case names itself, holds the manifest stored beforehand if any, and gives the store's
  // files expected after the failed install.
  struct Case {
    std::string what;
    std::optional<std::string> before;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"new", std::nullopt, {"com.example.lights.grants"}},
      {"reinstalled", older, {"com.example.lights.grants", "com.example.lights.korrimand"}},
  };
  for (const auto& [what, before, files] : cases) {
    SCOPED_TRACE(what);
    // Clearing and recreating the store each pass keeps the first case's files out of the second.
    fs::remove_all(store());
    fs::create_directories(store());
    if (before) stored("com.example.lights.korrimand", *before);
    // A folder at the grants path makes writing the grant fail, while the manifest beside it can
    // still be written.
    fs::create_directories(store() / "com.example.lights.grants");
    const auto installed = install_package(offer("lights.korrimand", newer), true);
    ASSERT_FALSE(installed);
    EXPECT_THAT(installed.error().render(),
                ::testing::StartsWith(fmt::format("writing {}", utf8_of(store() / "com.example.lights.grants"))));
    // store_files lists the folder as well, which is why the grants name shows up in both cases.
    EXPECT_EQ(store_files(), files);
    if (before) {
      EXPECT_EQ(stored_text("com.example.lights.korrimand"), *before);
    }
    // The folder standing at the grants path does not stop the earlier package from being listed.
    EXPECT_EQ(list_packages().size(), before ? 1u : 0u);
  }
}

// With both files present, the one switched to wins and the other is gone.
TEST_F(PackageStoreTest, SwitchingMovesOneFileOverTheOther) {
  const std::string on = test::package_text("com.example.lights", {{"version", "1.0.0"}});
  const std::string off = test::package_text("com.example.lights", {{"version", "2.0.0"}});
  // Each pass writes both files again, so both the enabling and the disabling direction start from
  // the same state.
  for (const bool enable : {true, false}) {
    SCOPED_TRACE(enable);
    stored("com.example.lights.korrimand", on);
    stored("com.example.lights.korrimand.off", off);
    ASSERT_TRUE(set_package_enabled("com.example.lights", enable));
    const auto kept = enable ? "com.example.lights.korrimand" : "com.example.lights.korrimand.off";
    EXPECT_THAT(store_files(), ElementsAre(kept));
    // The file switched from replaces the other, so enabling keeps the 2.0.0 text from .off, and
    // disabling keeps the 1.0.0 text.
    EXPECT_EQ(stored_text(kept), enable ? off : on);
    // Asking again finds nothing to move and succeeds.
    ASSERT_TRUE(set_package_enabled("com.example.lights", enable));
    EXPECT_THAT(store_files(), ElementsAre(kept));
    // Leaves the store empty before the next pass.
    fs::remove(store() / kept);
  }
}

TEST_F(PackageStoreTest, SwitchingOrRemovingWhatIsNotThereSaysSo) {
  EXPECT_EQ(set_package_enabled("com.example.none", true).error().render(),
            "no package com.example.none installed: " + test::missing_file_words());
  EXPECT_EQ(set_package_enabled("com.example.none", false).error().render(),
            "no package com.example.none installed: " + test::missing_file_words());
  // Removal says only that the package is absent, with no wording from the operating system.
  EXPECT_EQ(remove_package("com.example.none").error().render(), "no package com.example.none installed");

  stored("com.example.lights.korrimand.off", test::package_text("com.example.lights"));
  // Removal works when only the .off file is present.
  ASSERT_TRUE(remove_package("com.example.lights"));
  EXPECT_THAT(store_files(), ElementsAre());
  stored("com.example.lights.korrimand", test::package_text("com.example.lights"));
  stored("com.example.lights.korrimand.off", test::package_text("com.example.lights"));
  // With both files present, removal deletes both of them.
  ASSERT_TRUE(remove_package("com.example.lights"));
  EXPECT_THAT(store_files(), ElementsAre());
  EXPECT_EQ(remove_package("com.example.lights").error().render(), "no package com.example.lights installed");
}

// An id is checked before it names a file: these would reach the data folder beside the store.
TEST_F(PackageStoreTest, IdsThatAreNoPackageIdsNeverReachTheFileSystem) {
  const std::string bait = test::package_text("com.example.lights");
  // The bait sits in Korrimand, one level above the store, where an id like "../x" would land if
  // it were joined onto the store's path unchecked.
  scratch_.write("Korrimand/x.korrimand", bait);
  scratch_.write("Korrimand/x.korrimand.off", bait);
  // Covers both slash styles, a bare "..", and the empty id; all must give the plain "no package"
  // message.
  for (const std::string id : {"../x", "..", "com.example/../../x", "com.example\\..\\..\\x", ""}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(set_package_enabled(id, true).error().render(), fmt::format("no package {} installed", id));
    EXPECT_EQ(set_package_enabled(id, false).error().render(), fmt::format("no package {} installed", id));
    EXPECT_EQ(remove_package(id).error().render(), fmt::format("no package {} installed", id));
  }
  // The bait files must still hold their text afterwards, so no switch or removal touched them.
  EXPECT_EQ(scratch_.read("Korrimand/x.korrimand"), bait);
  EXPECT_EQ(scratch_.read("Korrimand/x.korrimand.off"), bait);
}

TEST_F(PackageStoreTest, ListsByIdAndSkipsWhatIsNoPackageOfItsName) {
  // Written out of order on purpose, so the expected result shows the listing sorts by id:
  // "com.a.lights" comes before "com.a.lights-2" because it is a prefix of it.
  stored("com.b.lights.korrimand", test::package_text("com.b.lights"));
  stored("com.a.lights-2.korrimand.off", test::package_text("com.a.lights-2"));
  stored("com.a.lights.korrimand", test::package_text("com.a.lights"));
  // Passed over without a word: other suffixes.
  stored("com.c.lights.korrimand.bak", test::package_text("com.c.lights"));
  stored("com.c.lights.korrimand~", test::package_text("com.c.lights"));
  stored("readme.txt", "hello");
  // Skipped with a line each.
  stored("broken.korrimand", "{");
  // A schema newer than this build reads is logged and skipped rather than failing the whole
  // listing.
  stored("com.d.new.korrimand.off", test::package_text("com.d.new", {{"schemaVersion", 2}}));
  // The manifest is valid, but its id does not match the file name, so it is skipped.
  stored("download (1).korrimand", test::package_text("com.e.lights"));
  // A folder with a manifest's name is reported as not a plain file.
  fs::create_directories(store() / "com.f.folder.korrimand");

  EXPECT_THAT(listed_ids(list_packages()), ElementsAre("com.a.lights", "com.a.lights-2 off", "com.b.lights"));
  auto lines = logged();
  std::ranges::sort(lines);  // the folder gives its names in an order of its own
  EXPECT_THAT(
      lines, ElementsAre(fmt::format("ignoring broken.korrimand: {} is not a Korrimand manifest: EOF while parsing an "
                                     "object at line 1 column 1",
                                     utf8_of(store() / "broken.korrimand")),
                         "ignoring com.d.new.korrimand.off: manifest schema 2 - this build reads schema 1. The package "
                         "was written for a newer Korrimand; update this one.",
                         "ignoring com.f.folder.korrimand: it is not a plain file",
                         "ignoring download (1).korrimand: it holds package com.e.lights, which belongs in a file of "
                         "that name"));
}

TEST_F(PackageStoreTest, ListingAndInstallNeverGoThroughALink) {
  const std::string victim = "the user's own file\n";
  scratch_.write("victim.txt", victim);
  const auto outside = scratch_.path() / "victim.txt";
  fs::create_directories(store());
  scratch_.write("elsewhere/com.example.linked.korrimand", test::package_text("com.example.linked"));
  // One link points to a valid manifest elsewhere and one to the user's file, so the listing has
  // to refuse links as such, not for their contents.
  if (!make_store_link(scratch_.path() / "elsewhere/com.example.linked.korrimand",
                       store() / "com.example.linked.korrimand") ||
      !make_store_link(outside, store() / "com.example.lights.korrimand")) {
    GTEST_SKIP() << "this account cannot make links";
  }
  EXPECT_THAT(listed_ids(list_packages()), ElementsAre());
  auto lines = logged();
  std::ranges::sort(lines);
  EXPECT_THAT(lines,
              ElementsAre("ignoring com.example.lights.korrimand: it is a link, and the store keeps only plain files",
                          "ignoring com.example.linked.korrimand: it is a link, and the store keeps only plain files"));

  const auto file = offer("lights.korrimand", test::package_text("com.example.lights"));
  const auto destination = store() / "com.example.lights.korrimand";
  // An install whose destination is a link fails with the writing error rather than writing
  // through to the victim.
  EXPECT_EQ(install_package(file, false).error().render(),
            fmt::format("writing {}: it is a link, and the store keeps only plain files", utf8_of(destination)));
  // A switched-off package is written to its .off file: a link there is refused as well.
  fs::remove(destination);
  // With the plain name gone, the .off link is the only file left, so the install is expected to
  // target .off.
  ASSERT_TRUE(make_store_link(outside, store() / "com.example.lights.korrimand.off"));
  EXPECT_FALSE(install_package(file, false));
  // The victim's text is unchanged and the link is still a link, so nothing was written through it
  // or put in its place.
  EXPECT_EQ(scratch_.read("victim.txt"), victim);
  EXPECT_TRUE(fs::is_symlink(store() / "com.example.lights.korrimand.off"));
}

TEST_F(PackageStoreTest, TheRegistryHoldsTheEnabledPackagesInOrder) {
  const json lights = {
      {"name", "Lights"},
      {"permissions", {"process.launch", "automation"}},
      {"actions",
       {{{"id", "on"}, {"title", "Lights on"}, {"type", "launch"}, {"path", "lights"}, {"args", {"--on"}}},
        {{"id", "wave"}, {"type", "notify"}, {"body", "hi"}}}},
      {"states", {{{"id", "room.level"}, {"title", "Level"}, {"unit", "%"}}}},
      {"widgets", {{{"id", "gauge"}, {"type", "arc"}, {"source", "com.b.lights.room.level"}}}},
      {"rules", {{{"id", "greet"}, {"when", "device.connected"}, {"do", "com.b.lights.wave"}}}},
  };
  // Only this package has grants; com.c.off holds the same manifest but is switched off, so it
  // must contribute nothing.
  stored("com.b.lights.korrimand", test::package_text("com.b.lights", lights));
  stored("com.b.lights.grants", "process.launch\nautomation\n");
  stored("com.a.weather.korrimand",
         test::package_text("com.a.weather", {{"name", "Weather"}, {"states", {{{"id", "sky"}}}}}));
  stored("com.c.off.korrimand.off", test::package_text("com.c.off", lights));

  const auto registry = build_registry();
  // Two capabilities means only com.b.lights' actions are listed, in the order its manifest gives
  // them.
  ASSERT_EQ(registry.capabilities.size(), 2u);
  const Capability& on = registry.capabilities[0];
  EXPECT_EQ(on.key, "com.b.lights.on");
  EXPECT_EQ(on.package_id, "com.b.lights");
  EXPECT_EQ(on.package_name, "Lights");
  EXPECT_EQ(on.title, "Lights on");
  EXPECT_EQ(on.needs, Permission::process_launch);
  EXPECT_EQ(on.granted, (std::vector<Permission>{Permission::process_launch, Permission::automation}));
  EXPECT_EQ(on.action.args, std::vector<std::string>{"--on"});
  EXPECT_EQ(registry.capabilities[1].key, "com.b.lights.wave");
  // With no title in the manifest, the action's id stands in as its title.
  EXPECT_EQ(registry.capabilities[1].title, "wave");
  // A notify action needs no permission, so needs is empty.
  EXPECT_EQ(registry.capabilities[1].needs, std::nullopt);

  ASSERT_EQ(registry.states.size(), 2u);
  // States come in package-id order, so com.a.weather's come before com.b.lights'; each key is the
  // package id, a dot, and the state id.
  EXPECT_EQ(registry.states[0].key, "com.a.weather.sky");
  EXPECT_EQ(registry.states[0].package_name, "Weather");
  EXPECT_EQ(registry.states[1].key, "com.b.lights.room.level");
  EXPECT_EQ(registry.states[1].title, "Level");
  EXPECT_EQ(registry.states[1].unit, "%");
  ASSERT_EQ(registry.widgets.size(), 1u);
  EXPECT_EQ(registry.widgets[0].key, "com.b.lights.gauge");
  EXPECT_EQ(registry.widgets[0].widget.source, "com.b.lights.room.level");
  ASSERT_EQ(registry.rules.size(), 1u);
  EXPECT_EQ(registry.rules[0].package_id, "com.b.lights");
  EXPECT_EQ(registry.rules[0].rule.id, "greet");
  EXPECT_EQ(registry.rules[0].granted, (std::vector<Permission>{Permission::process_launch, Permission::automation}))
      << "a rule carries what its own package holds";
  // Counts are taken over the enabled packages only, in the order actions, widgets, states, rules.
  EXPECT_EQ(registry_counts(registry), "packages: 2 action(s), 1 widget(s), 2 state(s), 1 rule(s)");

  // The same file put into the store by hand, with nothing granted: its launch holds no permission
  // and its rule does not run; a grant edited to ask for more than the manifest gains nothing.
  for (const std::string grants : {"", "network\nprocess.launch\n"}) {
    stored("com.b.lights.grants", grants);
    const auto ungranted = build_registry();
    ASSERT_EQ(ungranted.capabilities.size(), 2u);
    // Granted appears to be what the grants file names that the manifest also lists, so the second
    // pass yields only process.launch.
    EXPECT_EQ(ungranted.capabilities[0].granted, grants.empty() ? std::vector<Permission>{}
                                                                : std::vector<Permission>{Permission::process_launch});
    // In both passes, automation is missing from the grants, so the greet rule is dropped.
    EXPECT_TRUE(ungranted.rules.empty()) << "a rule runs only with automation granted";
  }
  EXPECT_NE(find_capability(registry, "com.b.lights.on"), nullptr);
  EXPECT_EQ(find_capability(registry, "com.c.off.on"), nullptr) << "a switched-off package provides nothing";
  EXPECT_EQ(find_widget(registry, "com.c.off.gauge"), nullptr);
}

TEST(ProvidesSummary, CountsWhatIsThereInItsOrder) {
  // Builds a manifest holding only default entries in the given numbers, since only the counts
  // matter to the summary.
  const auto with = [](std::size_t actions, std::size_t widgets, std::size_t states, std::size_t rules) {
    Manifest m;
    m.actions.resize(actions);
    m.widgets.resize(widgets);
    m.states.resize(states);
    m.rules.resize(rules);
    return provides_summary(m);
  };
  // With every count at zero, the fixed phrase stands in for an empty list.
  EXPECT_EQ(with(0, 0, 0, 0), "nothing this build understands");
  EXPECT_EQ(with(2, 0, 0, 0), "2 action(s)");
  EXPECT_EQ(with(0, 0, 0, 1), "1 rule(s)");
  // A zero count is left out altogether, so 2 actions and 1 rule skip the widgets and states
  // between them.
  EXPECT_EQ(with(2, 0, 0, 1), "2 action(s), 1 rule(s)");
  EXPECT_EQ(with(1, 3, 2, 1), "1 action(s), 3 widget(s), 2 state(s), 1 rule(s)");
}

TEST_F(PackageStoreTest, DependenciesAreCheckedAgainstTheStore) {
  // The version is stored with spaces around it, and the report below prints it as written.
  stored("com.example.lights.korrimand", test::package_text("com.example.lights", {{"version", " 1.4.0 "}}));
  stored("com.example.off.korrimand.off", test::package_text("com.example.off"));
  // installed_packages lists switched-off packages too, sorted by id, with enabled false for them.
  const auto installed = installed_packages();
  ASSERT_EQ(installed.size(), 2u);
  EXPECT_EQ(installed[0].id, "com.example.lights");
  EXPECT_EQ(installed[1].id, "com.example.off");
  EXPECT_FALSE(installed[1].enabled);

  const std::vector<Dependency> needed{
      {"com.example.lights", ""},        {"com.example.lights", "1.4.0"}, {"com.example.lights", "1.5.0"},
      {"com.example.off", std::nullopt}, {"com.example.off", "1.0.0"},    {"com.example.none", std::nullopt},
  };
  // Four entries are counted: lights at 1.5.0, both com.example.off entries, since a switched-off
  // package meets no need whatever the version, and com.example.none.
  EXPECT_THAT(missing_report(missing_dependencies(needed, installed)),
              ElementsAre("4 thing(s) it needs are not here:", "  com.example.lights is  1.4.0  and 1.5.0 is needed",
                          "  com.example.off is not installed or is switched off",
                          "  com.example.off is not installed or is switched off",
                          "  com.example.none is not installed or is switched off",
                          "what it does without them still works; the rest says so when pressed"));
}

}  // namespace
}  // namespace korrimand
