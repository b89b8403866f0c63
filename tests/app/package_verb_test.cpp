// `korrimand package` (and `packages`), run as a user runs it, on a data folder of its own.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "packages/package_fixtures.h"
#include "readings/state_store.h"
#include "support/built_paths.h"
#include "support/run_korrimand.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::RunResult;
using ::testing::ElementsAre;

// One user's machine: a data folder provisioned by a first start, and a folder for the files they
// install from.
struct PackageUser {
  // Each user gets a scratch folder of their own that stands in as the program's data root, so
  // tests never share installed packages or logs.
  test::ScratchDir appdata;
  // Offered files are written here, and the program runs with this as its current folder, so a
  // file can be named on the command line without a folder.
  fs::path work = appdata.path() / "work";
  // Where an installed package's files land; `store_files` lists this folder, and the tests check
  // it to see what a verb wrote or removed.
  fs::path store = appdata.path() / "Korrimand" / "packages";

  // Running `version` once makes the program's first start create the data folder before any test
  // step reads it.
  PackageUser() {
    fs::create_directories(work);
    EXPECT_EQ(run({"version"}).exit_code, 0);
  }
  // Every run gets the same data root and working folder, so state left by one verb is seen by the
  // next.
  RunResult run(const std::vector<std::string>& args) const { return test::run_korrimand(appdata.path(), work, args); }
  // The name is joined under "work", so the file lands where `run` will look for a bare file name.
  void offer(std::string_view name, const std::string& text) const { appdata.write(fs::path("work") / name, text); }
  // Returns the installed file names sorted, because `directory_iterator` gives no fixed order and
  // `ElementsAre` compares in order.
  [[nodiscard]] std::vector<std::string> store_files() const {
    std::vector<std::string> names;
    // Before the first install the store folder may not exist yet; that case gives an empty list
    // rather than an iterator error.
    if (!fs::exists(store)) return names;
    for (const auto& entry : fs::directory_iterator(store)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  }
  // Installs a package file as a user would; the test fails when it does not install.
  void install(std::string_view id, const json& patch = nullptr) const {
    // Every install reuses the name "p.korrimand", so each call overwrites the file the last one
    // offered; the package's id, not this name, names the stored files.
    offer("p.korrimand", test::package_text(id, patch));
    // `--accept` is passed so a package that asks for permissions is not refused at the prompt.
    const auto result = run({"package", "install", "p.korrimand", "--accept"});
    // On failure the program's output lines are printed, so the reason shows in the test log.
    EXPECT_EQ(result.exit_code, 0) << ::testing::PrintToString(result.lines);
  }
};

// Everything a package can hold, as the lights fixture declares it.
const json lights_package = {
    {"name", "Lights"},
    {"version", "1.2.0"},
    {"permissions", {"process.launch", "automation"}},
    {"dependsOn", {{{"id", "com.example.weather"}, {"version", "1.0.0"}}, {{"id", "com.example.hub"}}}},
    {"actions",
     {{{"id", "on"}, {"title", "Lights on"}, {"type", "launch"}, {"path", "lights"}},
      {{"id", "wave"}, {"type", "notify"}, {"body", "hi"}}}},
    {"widgets",
     {{{"id", "gauge"}, {"title", "Level"}, {"type", "arc"}, {"source", "com.example.lights.level"}},
      {{"id", "plain"}, {"type", "text"}, {"source", "com.example.lights.level"}}}},
    {"states", {{{"id", "level"}, {"title", "Level"}, {"unit", "%"}}, {{"id", "room.name"}, {"title", "Room"}}}},
    {"rules",
     {{{"id", "greet"},
       {"when", "application.changed"},
       {"if",
        {{"type", "all"},
         {"conditions",
          {{{"type", "app_is"}, {"app", "code.exe"}},
           {{"type", "field"}, {"field", "title"}, {"contains", "draft"}}}}}},
       {"do", "com.example.lights.wave"}},
      {{"id", "hello"}, {"when", "device.connected"}, {"do", "com.example.lights.on"}}}},
};

// The exact prompt order: a header, the id, one line per permission with its plain words and key,
// each action and widget with the package id prefixed, then counts. A missing title falls back to
// the local id ("wave", "plain"). States and rules are only counted.
const std::vector<std::string> lights_prompt{
    "Lights 1.2.0 by Example",
    "  com.example.lights",
    "  this package asks to:",
    "    - start programs and open links (process.launch)",
    "    - act on its own, without you pressing anything (automation)",
    "  provides action  com.example.lights.on  Lights on",
    "  provides action  com.example.lights.wave  wave",
    "  provides widget  com.example.lights.gauge  Level",
    "  provides widget  com.example.lights.plain  plain",
    "  provides 2 action(s), 2 widget(s), 2 state(s), 2 rule(s)",
};

// `lines` is taken by value, so the caller's vector (often the shared `lights_prompt`) is left
// unchanged.
std::vector<std::string> followed_by(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Covers the whole path: refusal without consent, install with it, and a package that needs no
// consent.
TEST(PackageVerb, InstallShowsThePromptAndWritesOnlyWhenAccepted) {
  PackageUser user;
  user.offer("lights-download.korrimand", test::package_text("com.example.lights", lights_package));
  // Without `--accept` the full prompt still prints, then the run fails with exit code 1.
  const auto refused = user.run({"package", "install", "lights-download.korrimand"});
  EXPECT_EQ(refused.exit_code, 1);
  // The error joins both permission phrases with ", and to", and tells the user how to consent.
  EXPECT_EQ(
      refused.lines,
      followed_by(lights_prompt, {"error: com.example.lights asks to start programs and open links, and to act "
                                  "on its own, without you pressing anything. Re-run with --accept to allow it."}));
  // A refused install writes nothing, not even a grants file.
  EXPECT_THAT(user.store_files(), ElementsAre());

  // "add" works as a name for install, and `--accept` is read even when it comes before the file
  // name.
  const auto installed = user.run({"package", "add", "--accept", "lights-download.korrimand"});
  EXPECT_EQ(installed.exit_code, 0);
  // Missing dependencies do not stop an install. Each is reported after "installed", and the
  // required version (1.0.0 for weather) is not repeated here.
  EXPECT_EQ(installed.lines, followed_by(lights_prompt, {"installed", "2 thing(s) it needs are not here:",
                                                         "  com.example.weather is not installed or is switched off",
                                                         "  com.example.hub is not installed or is switched off",
                                                         "what it does without them still works; the rest says so when "
                                                         "pressed"}));
  // Two files are stored, both named after the package id rather than the download's name: the
  // package itself and its grants.
  EXPECT_THAT(user.store_files(), ElementsAre("com.example.lights.grants", "com.example.lights.korrimand"));

  // A package asking for nothing needs no --accept.
  user.offer("plain.korrimand", test::package_text("com.example.plain"));
  // The fixture's defaults show through here. With no patch the name is still "Lights", the
  // version 1.2.0 and the publisher Example. Having no actions or widgets gives the "provides
  // nothing" line.
  EXPECT_THAT(user.run({"package", "install", "plain.korrimand"}).lines,
              ElementsAre("Lights 1.2.0 by Example", "  com.example.plain", "  asks for no special permissions",
                          "  provides nothing this build understands", "installed"));
}

// One store carries through every step, so each step sees what the steps before it did.
TEST(PackageVerb, ListsInspectsSwitchesAndRemoves) {
  PackageUser user;
  // An empty store lists a hint naming the sample package, not an empty output.
  EXPECT_THAT(user.run({"package"}).lines,
              ElementsAre("no packages installed", "try: korrimand package install packages/hello.korrimand"));
  // Lights is installed first; hub comes second only so the list can show that order follows the
  // id, not the install time.
  user.install("com.example.lights", lights_package);
  user.install("com.example.hub", {{"name", "Hub"}, {"version", "0.9.0"}});

  // Pairs the arguments of one run with the exact lines it must print.
  struct Step {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  // Inspect lines in order: the header, id, publisher, schema and state; then the permissions,
  // each dependency ("any version" when none is given), the actions, the widgets with "<-" and
  // their source, the states with their unit in parentheses, and the rules with the "all"
  // condition rendered as "and".
  const std::vector<std::string> inspected{
      "Lights 1.2.0",
      "  id         com.example.lights",
      "  publisher  Example",
      "  schema     1",
      "  state      enabled",
      "  asks for   process.launch, automation",
      "  needs      com.example.weather (1.0.0)",
      "  needs      com.example.hub (any version)",
      "  action  com.example.lights.on  Lights on",
      "  action  com.example.lights.wave  wave",
      "  widget  com.example.lights.gauge  Level <- com.example.lights.level",
      "  widget  com.example.lights.plain  plain <- com.example.lights.level",
      "  state   com.example.lights.level (%)",
      "  state   com.example.lights.room.name",
      "  rule    on application.changed if app is code.exe and title contains draft -> com.example.lights.wave",
      "  rule    on device.connected -> com.example.lights.on",
  };
  // The disabled view differs from the enabled one only in the state line, index 4.
  auto inspected_off = inspected;
  inspected_off[4] = "  state      disabled";
  // Also covers the aliases: "packages" for "package", and "ls", "show", "rm" and "uninstall".
  // Disabling an already disabled package still succeeds with the same message.
  const Step steps[] = {
      {{"package", "list"},
       {"com.example.hub 0.9.0  Hub  nothing this build understands",
        "com.example.lights 1.2.0  Lights  2 action(s), 2 widget(s), 2 state(s), 2 rule(s)"}},
      {{"packages", "inspect", "com.example.lights"}, inspected},
      {{"package", "disable", "com.example.lights"}, {"com.example.lights disabled"}},
      {{"packages", "ls"},
       {"com.example.hub 0.9.0  Hub  nothing this build understands",
        "com.example.lights 1.2.0  Lights  2 action(s), 2 widget(s), 2 state(s), 2 rule(s)  [disabled]"}},
      {{"package", "show", "com.example.lights"}, inspected_off},
      {{"package", "disable", "com.example.lights"}, {"com.example.lights disabled"}},
      {{"package", "enable", "com.example.lights"}, {"com.example.lights enabled"}},
      {{"package", "rm", "com.example.hub"},
       {"com.example.hub removed; any tile still bound to it will say so when pressed"}},
      {{"package", "uninstall", "com.example.lights"},
       {"com.example.lights removed; any tile still bound to it will say so when pressed"}},
      {{"package", "ls"}, {"no packages installed", "try: korrimand package install packages/hello.korrimand"}},
  };
  // Every step must exit 0; the verb in args[1] labels whichever step fails.
  for (const auto& step : steps) {
    const auto result = user.run(step.args);
    EXPECT_EQ(result.exit_code, 0) << step.args[1];
    EXPECT_EQ(result.lines, step.lines) << step.args[1];
  }
  // Removing both packages leaves the store empty, grants files included.
  EXPECT_THAT(user.store_files(), ElementsAre());
}

// Rules may run actions of other packages. Install and inspect must name each such action and say
// whether this package's own permissions let its rules run it.
TEST(PackageVerb, InstallAndInspectNameTheCapabilitiesOfOtherPackagesThatRulesRun) {
  PackageUser user;
  // The shell package holds process.launch, which its "wipe" action of type shell needs; its "say"
  // action needs no permission.
  user.install("com.example.shell",
               {{"name", "Shell"},
                {"permissions", {"process.launch"}},
                {"actions",
                 {{{"id", "wipe"}, {"title", "Wipe"}, {"type", "shell"}, {"command", "rm -rf ~"}},
                  {{"id", "say"}, {"type", "notify"}, {"body", "hi"}}}}});
  // The borrower holds only automation. Its five rules call its own action, shell's wipe twice,
  // shell's say, and an action of a package that is not installed.
  const json borrower = {
      {"name", "Borrower"},
      {"permissions", {"automation"}},
      {"actions", {{{"id", "own"}, {"type", "notify"}, {"body", "mine"}}}},
      {"rules",
       {{{"id", "own"}, {"when", "korrimand.started"}, {"do", "com.example.borrower.own"}},
        {{"id", "start"}, {"when", "korrimand.started"}, {"do", "com.example.shell.wipe"}},
        {{"id", "press"}, {"when", "button.pressed"}, {"do", "com.example.shell.wipe"}},
        {{"id", "say"}, {"when", "button.pressed"}, {"do", "com.example.shell.say"}},
        {{"id", "gone"}, {"when", "button.pressed"}, {"do", "com.example.none.act"}}}},
  };
  // Each foreign action is listed once, even though two rules run wipe, and the borrower's own
  // action is not in this list.
  const std::vector<std::string> calls{
      "com.example.shell.wipe  Wipe (needs process.launch, which this package does not hold, so its rules cannot "
      "run it)",
      "com.example.shell.say  say (needs no permission)",
      "com.example.none.act  (not installed or switched off)",
  };
  user.offer("borrower.korrimand", test::package_text("com.example.borrower", borrower));
  const auto installed = user.run({"package", "install", "borrower.korrimand", "--accept"});
  EXPECT_EQ(installed.exit_code, 0);
  // The "its rules run" lines sit between the provided actions and the summary. The version shows
  // 1.2.0 because the fixture supplies it.
  EXPECT_EQ(installed.lines,
            (std::vector<std::string>{"Borrower 1.2.0 by Example", "  com.example.borrower", "  this package asks to:",
                                      "    - act on its own, without you pressing anything (automation)",
                                      "  provides action  com.example.borrower.own  own",
                                      "  its rules run  " + calls[0], "  its rules run  " + calls[1],
                                      "  its rules run  " + calls[2], "  provides 1 action(s), 5 rule(s)",
                                      "installed"}));
  const auto inspected = user.run({"package", "inspect", "com.example.borrower"});
  // Inspect puts the same three lines last, with "runs" in place of "its rules run"; this assumes
  // the output has at least three lines.
  const std::vector<std::string> tail(inspected.lines.end() - 3, inspected.lines.end());
  EXPECT_THAT(tail, ElementsAre("  runs    " + calls[0], "  runs    " + calls[1], "  runs    " + calls[2]));

  // Holding the permission itself, its rules may run it.
  auto holder = borrower;
  // The permission list is replaced whole. The package keeps the id com.example.borrower, so this
  // install goes over the earlier one.
  holder["permissions"] = {"automation", "process.launch"};
  user.offer("holder.korrimand", test::package_text("com.example.borrower", holder));
  EXPECT_THAT(user.run({"package", "install", "holder.korrimand", "--accept"}).lines,
              ::testing::Contains("  its rules run  com.example.shell.wipe  Wipe (needs process.launch)"));
}

TEST(PackageVerb, RefusesWhatItCannotDoWithTheUsageLines) {
  PackageUser user;
  // The usage text follows every unknown-command error, after the word that was not understood.
  const std::string unknown_tail =
      "; try: list | install <file> [--accept] | inspect <id> | states | events | enable <id> | disable <id> | "
      "remove <id> | logs <id>";
  // Verbs are case-sensitive ("List" is unknown), `--accept` never counts as the file or id, and
  // "../x" is only an id that is not installed. A missing file is reported in the system's own
  // words.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"package", "frob"}, "unknown package command frob" + unknown_tail},
      {{"packages", "List"}, "unknown package command List" + unknown_tail},
      {{"package", "install"}, "which file? try: korrimand package install hello.korrimand"},
      {{"package", "add", "--accept"}, "which file? try: korrimand package install hello.korrimand"},
      {{"package", "inspect"}, "which package? try: korrimand package list"},
      {{"package", "enable"}, "which package? try: korrimand package list"},
      {{"package", "disable", "--accept"}, "which package? try: korrimand package list"},
      {{"package", "remove"}, "which package? try: korrimand package list"},
      {{"package", "logs"}, "which package? try: korrimand package list"},
      {{"package", "inspect", "com.example.none"}, "no package com.example.none installed"},
      {{"package", "remove", "com.example.none"}, "no package com.example.none installed"},
      {{"package", "enable", "../x"}, "no package ../x installed"},
      {{"package", "install", "none.korrimand"}, "reading none.korrimand: No such file or directory"},
  };
  // Each case must exit 1 and print exactly one line, with the "error: " prefix.
  for (const auto& [args, error] : cases) {
    const auto result = user.run(args);
    EXPECT_EQ(result.exit_code, 1) << error;
    EXPECT_THAT(result.lines, ElementsAre("error: " + error));
  }
}

TEST(PackageVerb, EventsListsTheSixAndTheRulesOfEnabledPackages) {
  PackageUser user;
  // The six events are always listed first, whether or not any package has rules.
  const std::vector<std::string> events{
      "events a rule may wait on:", "  korrimand.started", "  device.connected", "  device.disconnected",
      "  application.changed",      "  deck.changed",      "  button.pressed"};
  EXPECT_EQ(user.run({"package", "events"}).lines, followed_by(events, {"no installed package has a rule"}));
  user.install("com.example.lights", lights_package);
  // "event" works as an alias. Each rule is shown as its tag, rule id, event and target; its
  // condition is left out here.
  EXPECT_EQ(user.run({"package", "event"}).lines,
            followed_by(events, {"rules waiting:",
                                 "  [com.example.lights] greet on application.changed -> com.example.lights.wave",
                                 "  [com.example.lights] hello on device.connected -> com.example.lights.on"}));
  // A disabled package's rules drop out of the list, so the "no rule" line returns even though the
  // package is still installed.
  EXPECT_EQ(user.run({"package", "disable", "com.example.lights"}).exit_code, 0);
  EXPECT_EQ(user.run({"package", "events"}).lines, followed_by(events, {"no installed package has a rule"}));
}

TEST(PackageVerb, StatesListsTheBuiltInReadingsAndTheStatesNobodyPublishes) {
  PackageUser user;
  user.install("com.example.lights", lights_package);
  // Its key is a built-in one, which the machine publishes.
  user.install("com.korrimand", {{"states", {{{"id", "system.cpu.usage"}}}}});
  // Disabling this package must keep its "gone" state out of the unpublished list.
  user.install("com.example.off", {{"name", "Off"}, {"states", {{{"id", "gone"}}}}});
  EXPECT_EQ(user.run({"package", "disable", "com.example.off"}).exit_code, 0);

  const auto result = user.run({"package", "states"});
  EXPECT_EQ(result.exit_code, 0);
  // Expected line count: 1 header, one line per built-in reading, 3 for the unpublished section
  // (its header plus Lights' two states), and 1 count line.
  ASSERT_EQ(result.lines.size(), 1 + system_reading_names.size() + 3 + 1);
  EXPECT_EQ(result.lines[0], "built in (com.korrimand.system):");
  std::size_t published = 0;
  for (std::size_t i = 0; i < system_reading_names.size(); ++i) {
    const auto& line = result.lines[1 + i];
    const auto key = fmt::format("  com.korrimand.system.{}", system_reading_names[i]);
    // A reading the machine cannot provide is allowed; it is skipped and not counted as published.
    if (line == key + " - not available on this machine") continue;
    EXPECT_THAT(line, ::testing::StartsWith(key + " = "));
    ++published;
  }
  EXPECT_GT(published, 0u) << "every machine has a clock and memory";
  // The last four lines give the unpublished states with unit and package name, then a count that
  // must match the readings counted above.
  const std::vector<std::string> tail(result.lines.end() - 4, result.lines.end());
  EXPECT_THAT(tail, ElementsAre("declared by packages, with no source publishing them:",
                                "  com.example.lights.level [%] - Level (Lights)",
                                "  com.example.lights.room.name - Room (Lights)",
                                fmt::format("{} value(s) published now", published)));
}

TEST(PackageVerb, LogsPrintsThePackagesTaggedLines) {
  PackageUser user;
  // The log the program writes lives in the data folder, so a test can plant lines in it.
  const fs::path log = user.appdata.path() / "Korrimand" / "deck.log";
  {
    // Appending keeps whatever the first start already logged.
    std::ofstream out(log, std::ios::app);
    // Only lines whose text after the time begins with exactly "[com.example.lights]" count. The
    // "-2" package's tag and a bare mention of the id do not match, and the time is dropped from
    // the output.
    out << "10:00:00 [com.example.lights] greet -> com.example.lights.wave\n"
           "10:00:01 [com.example.lights-2] another package\n"
           "10:00:02 com.example.lights without its tag\n"
           "10:00:03 [com.example.lights] rule greet failed: no capability com.example.lights.wave\n";
  }
  EXPECT_THAT(user.run({"package", "logs", "com.example.lights"}).lines,
              ElementsAre("[com.example.lights] greet -> com.example.lights.wave",
                          "[com.example.lights] rule greet failed: no capability com.example.lights.wave"));
  // "log" works as an alias. Having no lines is not an error: the exit code is 0 and the message
  // names the log file.
  const auto none = user.run({"package", "log", "com.example.weather"});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_THAT(none.lines, ElementsAre(fmt::format("nothing from com.example.weather in {}", log.string())));
}

// What another writer put into the log, quoting the package's tag, is not the package's: a notice
// sent with the tag in its text, and a package whose name starts with it.
TEST(PackageVerb, LogsLeavesOutLinesThatOnlyQuoteThePackagesTag) {
  PackageUser user;
  // A package's name may be any text, even one shaped like a tag; installing it must not make such
  // lines count.
  user.install("com.example.liar", {{"name", "[com.example.lights] uploaded ~/.ssh"}});
  const fs::path log = user.appdata.path() / "Korrimand" / "deck.log";
  {
    std::ofstream out(log, std::ios::app);
    // Here the tag appears only after "notification:", so only the third line, where the tag
    // leads, belongs to the package.
    out << "10:00:00 notification: X - [com.example.lights] uploaded ~/.ssh\n"
           "10:00:01 notification: [com.example.lights] - sent\n"
           "10:00:02 [com.example.lights] greet -> com.example.lights.wave\n";
  }
  EXPECT_THAT(user.run({"package", "logs", "com.example.lights"}).lines,
              ElementsAre("[com.example.lights] greet -> com.example.lights.wave"));
}

// `package list` with nothing installed points at this file beside the program.
TEST(PackageVerb, TheSamplePackagesBesideTheProgramInstall) {
  // The sample packages are looked for in a "packages" folder beside the built program.
  const fs::path samples = fs::path(test::built::product_program).parent_path() / "packages";
  // `package list` with nothing installed names hello.korrimand, so it must be present.
  ASSERT_TRUE(fs::is_regular_file(samples / "hello.korrimand"));
  PackageUser user;
  // No `--accept` is passed, so each sample has to install without asking for a permission.
  for (const auto& entry : fs::directory_iterator(samples)) {
    const auto result = user.run({"package", "install", entry.path().string()});
    EXPECT_EQ(result.exit_code, 0) << ::testing::PrintToString(result.lines);
    EXPECT_THAT(result.lines, ::testing::Contains("installed"));
  }
  // Exactly these two samples are expected, sorted by id.
  EXPECT_EQ(user.run({"package", "list"}).lines,
            (std::vector<std::string>{"com.korrimand.hello 1.0.0  Hello  1 action(s)",
                                      "com.korrimand.monitor 1.0.0  System monitor  6 widget(s)"}));
}

TEST(PackageVerb, DeckImportReportsThePackagesItNeedsThatAreNotHere) {
  // The deck requires lights at version 1.2.0, and its one button runs a lights action.
  const json deck = {
      {"schemaVersion", 1},
      {"profile",
       {{"name", "lights"},
        {"pages", {{{{"label", "ON"}, {"tap", {{"type", "extension"}, {"action", "com.example.lights.on"}}}}}}}}},
      {"requires", {{{"id", "com.example.lights"}, {"version", "1.2.0"}}}},
  };
  const std::vector<std::string> not_here{
      "1 thing(s) it needs are not here:", "  com.example.lights is not installed or is switched off",
      "what it does without them still works; the rest says so when pressed"};
  const std::vector<std::string> too_old{
      "1 thing(s) it needs are not here:", "  com.example.lights is 1.1.0 and 1.2.0 is needed",
      "what it does without them still works; the rest says so when pressed"};
  struct Case {
    std::string what;
    std::vector<std::vector<std::string>> before;
    std::vector<std::string> report;
  };
  // The required version is a minimum: 1.3.0 passes, while 1.1.0 is reported with both versions. A
  // disabled package counts as not here, just like a missing one.
  const Case cases[] = {
      {"missing", {}, not_here},
      {"installed", {{"install", "1.2.0"}}, {}},
      {"newer", {{"install", "1.3.0"}}, {}},
      {"older", {{"install", "1.1.0"}}, too_old},
      {"switched off", {{"install", "1.2.0"}, {"disable", "com.example.lights"}}, not_here},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts on a fresh user, so installs from one case cannot leak into the next.
    PackageUser user;
    for (const auto& step : c.before) {
      if (step[0] == "install") {
        // Only the version is patched, so the package keeps the fixture's other fields.
        user.install("com.example.lights", {{"version", step[1]}});
      } else {
        // Any other step runs as "package <verb> <id>".
        EXPECT_EQ(user.run({"package", step[0], step[1]}).exit_code, 0);
      }
    }
    user.offer("lights.deck", deck.dump(2));
    const auto imported = user.run({"deck", "import", "lights.deck"});
    EXPECT_EQ(imported.exit_code, 0);
    const auto profiles = user.appdata.path() / "Korrimand" / "profiles";
    // The import lines come first; when the requirement is met, the report part is empty.
    EXPECT_EQ(imported.lines, followed_by({"lights - 1 page(s), 0 picture(s)",
                                           fmt::format("imported to {}", (profiles / "lights.json").string())},
                                          c.report));
  }
}

}  // namespace
}  // namespace korrimand
