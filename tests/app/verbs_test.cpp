// The command line as a user meets it: the built program, run as a process on a scratch data folder.

#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>

#include "support/built_paths.h"
#include "support/process.h"
#include "usage/usage_fixture.h"

namespace korrimand {
namespace {

using test::ProcessOptions;
using test::ProcessResult;
using test::run_process;
using test::ScratchDir;
using test::slurp;
using test::spit;
using test::without_stamps;

// Fixture that gives each test its own scratch folder as APPDATA, so the program's data folder is
// that folder's "Korrimand" and every run within one test shares it: a later run sees what an
// earlier run stored.
class VerbsTest : public ::testing::Test {
 protected:
  // A profiles folder that is already provisioned, so no first-run lines come before a verb's own
  // (the provisioning has tests of its own).
  void SetUp() override {
    // Tests that need a profile with tiles overwrite this file, as the sync test does, or remove
    // it, as the usage-top test does.
    spit(data("profiles") / "default.json", "{}");
    spit(data("profiles") / "vever_bg.png", "");
  }
  // Puts the binary in front as argv[0], so callers pass only the verb and its arguments; options
  // is taken by value, so the variables added here stay local to this call, and the firmware tests
  // pass another binary.
  ProcessResult run(std::vector<std::string> args, ProcessOptions options = {}, const char* binary = test::built::program) {
    args.insert(args.begin(), binary);
    // emplace keeps a key that is already present, so a caller's own APPDATA or XDG_RUNTIME_DIR in
    // options wins over these; otherwise both point inside the scratch folder, so nothing outside
    // the test is seen through them.
    options.env.emplace("APPDATA", dir_.path().string());
    options.env.emplace("XDG_RUNTIME_DIR", (dir_.path() / "run").string());
    // A fresh scratch folder has no "run" folder, so it is made before each run; doing it again
    // for later runs is harmless.
    std::filesystem::create_directories(dir_.path() / "run");
    return run_process(args, options);
  }
  // Builds a path only; the folder or file need not exist yet.
  std::filesystem::path data(const char* name) const { return dir_.path() / "Korrimand" / name; }

  ScratchDir dir_;
};

// Drops the "HH:MM:SS " stamps so the lines can be compared.
struct VerbCase {
  // One expected answer: the arguments after the program name, the exit code, and the output with
  // stamps removed (in the help test, only its first line).
  std::vector<std::string> args;
  // The tables use 0 for success, 1 for a verb's own error and 2 for an unknown command.
  int exit_code;
  std::string output;
};

// Rows run in order in one data folder; "brightness" with no value shows 0 because the four
// rejected values before it stored nothing.
TEST_F(VerbsTest, VerbsAnswerWithTheirLinesAndExitCodes) {
  // Verbs match case-sensitively, so "Sync" and "VERSION" are unknown, and an option on its own
  // such as "--all" is not a verb either.
  const std::string unknown_tail =
      "; try: run | studio | sync | export | info | init | package | deck | brightness | usage | notify | "
      "calibrate | selftest | factory | flash | version\n";
  const VerbCase cases[] = {
      {{"version"}, 0, "Korrimand 0.2.1 (firmware 0.2.1)\n"},
      {{"--version"}, 0, "Korrimand 0.2.1 (firmware 0.2.1)\n"},
      {{"-V"}, 0, "Korrimand 0.2.1 (firmware 0.2.1)\n"},
      {{"Sync"}, 2, "unknown command Sync" + unknown_tail},
      {{"VERSION"}, 2, "unknown command VERSION" + unknown_tail},
      {{"--all"}, 2, "unknown command --all" + unknown_tail},
      {{"brightness", "101"}, 1, "error: brightness must be 0-100\n"},
      {{"brightness", "-1"}, 1, "error: brightness must be 0-100\n"},
      {{"brightness", "ten"}, 1, "error: brightness must be 0-100\n"},
      {{"brightness", "256"}, 1, "error: brightness must be 0-100\n"},
      {{"brightness"}, 0, "brightness 0 (0-100)\n"},
      {{"notify", "hi"}, 1, "error: no deck daemon is running to show it\n"},
      {{"notify", "--from", "Slack"}, 1, "error: nothing to say; try: deck notify \"ping\" --from Slack\n"},
      {{"notify", "   "}, 1, "error: nothing to say; try: deck notify \"ping\" --from Slack\n"},
      {{"notify"}, 1, "error: nothing to say; try: deck notify \"ping\" --from Slack\n"},
      {{"usage", "top"}, 1, "error: which profile? e.g. `korrimand usage top developer`\n"},
      {{"usage", "maybe"}, 1, "error: usage takes on, off or top, not maybe\n"},
      {{"usage", "off"}, 0, "usage log off; the file already written is left alone\n"},
      {{"info"}, 1,
       "Korrimand 0.2.1 - carries firmware 0.2.1\ncandidate ports: (none)\n"
       "discovery: no serial port carried the deck's USB identity (Leonardo-class VID)\n"
       "error: no deck answered - check the cable, and quit a running daemon from the tray: no Korrimand deck found "
       "- check the USB cable\n"},
  };
  // The joined arguments are streamed into each failure so the failing row can be told apart.
  for (const auto& [args, exit_code, output] : cases) {
    const auto result = run(args);
    const auto joined = fmt::format("{}", fmt::join(args, " "));
    EXPECT_EQ(result.exit_code, exit_code) << joined;
    // The whole output is compared as text once each line's time prefix is removed (the stamp that
    // VersionIsOneStampedLine checks).
    EXPECT_EQ(without_stamps(result.out), output) << joined;
  }
}

// getline splits on '\n' and yields no empty piece after a final newline, so "a\nb\n" gives two
// lines and empty text gives none.
std::vector<std::string> printed_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Help answers before any verb does its work: a Studio window, a sync or a stored setting would be
// the verb running anyway.
TEST_F(VerbsTest, HelpShowsTheUsageAndDoesNothingElse) {
  const std::string list = "usage: korrimand <verb> [arguments]";
  // "profile" answers with the same usage as "deck" under its own name, and help given after other
  // arguments still wins, as with "sync --all -h" or "brightness 50 --help".
  const VerbCase cases[] = {
      {{"--help"}, 0, list},
      {{"-h"}, 0, list},
      {{"help"}, 0, list},
      {{"studio", "--help"}, 0, "usage: korrimand studio"},
      {{"sync", "--help"}, 0, "usage: korrimand sync [--all | --force]"},
      {{"sync", "--all", "-h"}, 0, "usage: korrimand sync [--all | --force]"},
      {{"deck", "--help"}, 0, "usage: korrimand deck [list | export <name> [file] | import <file> [--force]]"},
      {{"profile", "import", "work.deck", "-h"}, 0,
       "usage: korrimand profile [list | export <name> [file] | import <file> [--force]]"},
      {{"package", "install", "--help"}, 0,
       "usage: korrimand package [list | install <file> [--accept] | inspect <id> | states | events | enable <id> | "
       "disable <id> | remove <id> | logs <id>]"},
      {{"brightness", "50", "--help"}, 0, "usage: korrimand brightness [0-100]"},
      {{"usage", "on", "-h"}, 0, "usage: korrimand usage [on | off | top <profile> [file]]"},
      {{"notify", "hi", "--help"}, 0, "usage: korrimand notify <text> [--from <source>]"},
      {{"export", "-h"}, 0, "usage: korrimand export <folder>"},
      {{"help", "flash"}, 0, "usage: korrimand flash [file.hex] [--force]"},
      {{"version", "--help"}, 0, "usage: korrimand version"},
      {{"help", "Sync"}, 1, "error: no verb called Sync; try: korrimand help"},
  };
  for (const auto& [args, exit_code, first_line] : cases) {
    const auto result = run(args);
    const auto joined = fmt::format("{}", fmt::join(args, " "));
    EXPECT_EQ(result.exit_code, exit_code) << joined;
    const auto lines = printed_lines(without_stamps(result.out));
    ASSERT_FALSE(lines.empty()) << joined;
    EXPECT_EQ(lines.front(), first_line) << joined;
    // Help for one verb is at most two lines; the general list is longer, so only its first line
    // is fixed.
    if (first_line != list) {
      EXPECT_LE(lines.size(), 2u) << joined << "\n" << result.out;
    }
  }
  // These are the files that "brightness 50" and "usage on" would store; their absence shows those
  // verbs never ran.
  EXPECT_FALSE(std::filesystem::exists(data("deck-brightness.txt")));
  EXPECT_FALSE(std::filesystem::exists(data("deck-usage.txt")));
}

// The second tile's label holds ü as a JSON escape; the expected warning holds its UTF-8 bytes,
// split into two literals so the hex escape does not take in the "c" of "ck". Tiles count from 1:
// the tile at index 1 of the first page is "page 1 tile 2".
TEST_F(VerbsTest, SyncNamesTheLabelsTheDecksFontLacksBeforeItStarts) {
  spit(data("profiles") / "default.json",
       R"({"name": "default", "pages": [[{"label": "Play"}, {"label": "Zur\u00fcck"}]]})");
  const auto result = run({"sync"});
  const auto lines = printed_lines(without_stamps(result.out));
  const auto warning = std::ranges::find(
      lines, "warning: profile default page 1 tile 2: the deck's font lacks characters of \"Zur\xc3\xbc" "ck\" - they show as \"?\"");
  ASSERT_NE(warning, lines.end()) << result.out;
  // Builds a predicate for a given prefix; a count of one warning shows "Play" draws none.
  const auto starts_with = [](std::string_view start) { return [start](const std::string& line) { return line.starts_with(start); }; };
  EXPECT_EQ(std::ranges::count_if(lines, starts_with("warning: ")), 1) << result.out;
  // Without a deck the sync fails; the warning came before it tried.
  EXPECT_LT(warning, std::ranges::find_if(lines, starts_with("error: no deck answered"))) << result.out;
}

// Each verb must begin exactly one line of the list, as two spaces, the verb and a space; the
// trailing space keeps a line for a longer verb from counting for a shorter one it starts with.
TEST_F(VerbsTest, TheVerbListNamesEveryVerb) {
  const auto lines = printed_lines(without_stamps(run({"--help"}).out));
  for (const char* verb : {"run", "studio", "sync", "export", "info", "init", "package", "deck", "brightness", "usage",
                           "notify", "calibrate", "selftest", "factory", "flash", "version", "help"}) {
    const auto named = [&](const std::string& line) { return line.starts_with(fmt::format("  {} ", verb)); };
    EXPECT_EQ(std::ranges::count_if(lines, named), 1) << verb;
  }
}

// With no image built in, "version" and "info" say so, and "flash" without a file fails with 1
// even with --force.
TEST_F(VerbsTest, ABuildWithoutAFirmwareImageSaysSoAndFlashesOnlyFiles) {
  const std::string no_image =
      "error: this build of Korrimand carries no firmware image - name a .hex file: korrimand flash firmware.hex\n";
  const VerbCase cases[] = {
      {{"version"}, 0, "Korrimand 0.2.1 (no firmware image)\n"},
      {{"flash"}, 1, no_image},
      {{"flash", "--force"}, 1, no_image},
      {{"info"}, 1,
       "Korrimand 0.2.1 - carries no firmware image\ncandidate ports: (none)\n"
       "discovery: no serial port carried the deck's USB identity (Leonardo-class VID)\n"
       "error: no deck answered - check the cable, and quit a running daemon from the tray: no Korrimand deck found "
       "- check the USB cable\n"},
  };
  for (const auto& [args, exit_code, output] : cases) {
    const auto result = run(args, {}, test::built::program_without_firmware);
    const auto joined = fmt::format("{}", fmt::join(args, " "));
    EXPECT_EQ(result.exit_code, exit_code) << joined;
    EXPECT_EQ(without_stamps(result.out), output) << joined;
  }
}

TEST_F(VerbsTest, TheProgramCarriesTheImageItsBuildWasGiven) {
  // The product build's image name; empty means it was built with none, and the expected version
  // line follows either case.
  const std::string configured = test::built::product_firmware;
  const auto result = run({"version"}, {}, test::built::product_program);
  EXPECT_EQ(without_stamps(result.out), configured.empty() ? "Korrimand 0.2.1 (no firmware image)\n"
                                                           : "Korrimand 0.2.1 (firmware " + configured + ")\n");
}

// regex_match must cover the whole output, so it is exactly one line: two digits each for hours,
// minutes and seconds, a space, then the text; the log holds the same bytes, stamp included.
TEST_F(VerbsTest, VersionIsOneStampedLine) {
  const auto result = run({"version"});
  EXPECT_TRUE(std::regex_match(result.out, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} Korrimand 0\\.2\\.1 \\(firmware 0\\.2\\.1\\)\n")))
      << result.out;
  EXPECT_EQ(slurp(data("deck.log")), result.out);
}

// Each value is stored as bare digits with no newline; 250 written by hand then shows as 100, so a
// stored value above the range is read as its top.
TEST_F(VerbsTest, BrightnessStoresTheValueAndShowsTheStoredOne) {
  for (const char* value : {"40", "100", "0"}) {
    run({"brightness", value});
    EXPECT_EQ(slurp(data("deck-brightness.txt")), value);
  }
  spit(data("deck-brightness.txt"), "250");
  EXPECT_EQ(without_stamps(run({"brightness"}).out), "brightness 100 (0-100)\n");
}

// The on/off switch lives in deck-usage.txt as "1" or "0", apart from the log itself,
// deck-usage.tsv.
TEST_F(VerbsTest, UsageSwitchesAndShowsItsState) {
  const auto tsv = data("deck-usage.tsv").string();
  auto on = run({"usage", "on"});
  EXPECT_EQ(on.exit_code, 0);
  EXPECT_EQ(without_stamps(on.out),
            "usage log on - " + tsv + "\ndelete that file to discard what has been collected\n");
  EXPECT_EQ(slurp(data("deck-usage.txt")), "1");
  EXPECT_EQ(without_stamps(run({"usage"}).out),
            "usage log on - " + tsv +
                "\nrecords which tile you pressed and which app was in front. Never the window\n"
                "title, and it never leaves this machine. `korrimand usage on|off`\n"
                "`korrimand usage top <profile>` shows what it has learned\n");
  run({"usage", "off"});
  EXPECT_EQ(slurp(data("deck-usage.txt")), "0");

  // A switch that cannot be stored says why, not only where.
  std::filesystem::remove(data("deck-usage.txt"));
  // A folder at the switch file's path makes the write fail; the message names both the path and
  // the system's reason.
  std::filesystem::create_directories(data("deck-usage.txt"));
  const auto refused = run({"usage", "on"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(without_stamps(refused.out),
            "error: writing " + data("deck-usage.txt").string() + ": Is a directory\n");
}

// Seconds since the Unix epoch; the test logs are built around the current time.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST_F(VerbsTest, UsageTopReportsOnTheLogItIsGiven) {
  std::filesystem::remove(data("profiles") / "default.json");
  spit(data("profiles") / "dev.json", test::dev_profile_json);
  // The log named on the command line lies outside the data folder, so the report must come from
  // that file.
  const auto own = dir_.path() / "kept.tsv";
  spit(own, test::dev_usage_log(unix_now()));
  const auto report = run({"usage", "top", "dev", own.string()});
  EXPECT_EQ(report.exit_code, 0) << report.err;
  EXPECT_EQ(without_stamps(report.out), "reading the usage log at " + own.string() + "\n" + test::dev_report);

  // The data folder's log by default; none there is the verb's error.
  const auto tsv = data("deck-usage.tsv").string();
  const auto missing = run({"usage", "top", "dev"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(without_stamps(missing.out), "reading the usage log at " + tsv + "\nerror: reading the usage log at " + tsv +
                                              ": No such file or directory\n");
  // press_line counts page and tile from 0 while the report counts from 1: (0, 1) becomes p1t2,
  // and with one press it holds 100.0%.
  spit(data("deck-usage.tsv"), test::press_line(unix_now(), "dev", 0, 1));
  EXPECT_EQ(without_stamps(run({"usage", "top", "dev"}).out),
            "reading the usage log at " + tsv + "\ndev: 1 presses of evidence\n  100.0%  TEST (p1t2)\n"
            "what tends to follow what:\n  after TEST (p1t2) -> no clear next\n"
            "never pressed: BUILD (p1t1), DEPLOY (p1t3), p1t4, LOGS (p1t5), DOCS (p2t1)\n");
}

// A folder where deck.log goes means the log cannot be opened; the verb still succeeds and prints
// its line.
TEST_F(VerbsTest, AnUnopenableLogStillEchoesToTheConsole) {
  std::filesystem::create_directories(data("deck.log"));
  const auto result = run({"version"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(without_stamps(result.out), "Korrimand 0.2.1 (firmware 0.2.1)\n");
}

TEST_F(VerbsTest, WithoutAConsoleTheErrorStillReachesTheLog) {
  ProcessOptions options;
  options.stdout_to_dev_null = true;
  options.env.emplace("PATH", "/nonexistent");  // no notify-send: showing the error is best effort
  // The console output is discarded, so the log is the only place left to find the error, and it
  // holds exactly that one line.
  const auto result = run({"brightness", "ten"}, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(without_stamps(*slurp(data("deck.log"))), "error: brightness must be 0-100\n");
}

TEST_F(VerbsTest, OddSettingsFilesAndArgumentsNeverCrash) {
  // Bytes that are not text, a 100,000-digit number, only newlines, negative zero and exponent
  // notation, each written to all four settings files; brightness still reports 0 for every one.
  const std::string garbage[] = {std::string("\0\0\xff\xfe", 4), std::string(100'000, '9'), "\n\n\n", "-0", "1e3"};
  for (const auto& content : garbage) {
    for (const char* file : {"deck-brightness.txt", "deck-notify.txt", "deck-holdhint.txt", "deck-usage.txt"}) {
      spit(data(file), content);
    }
    const auto result = run({"brightness"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(without_stamps(result.out), "brightness 0 (0-100)\n");
  }
  // Empty verbs, an option with no value, a 10,000-digit brightness, "\xc3\x28" (a UTF-8 lead byte
  // followed by "(") and a 50,000-character verb; each must end with 0, 1 or 2, which a crash
  // would not give.
  const std::vector<std::vector<std::string>> odd_args = {
      {""}, {"", "x"}, {"notify", "--from"}, {"notify", "--from", "--from"}, {"usage", ""},
      {"brightness", ""}, {"brightness", std::string(10'000, '1')}, {"\xc3\x28"}, {std::string(50'000, 'v')},
  };
  for (const auto& args : odd_args) {
    const auto code = run(args).exit_code;
    EXPECT_TRUE(code == 0 || code == 1 || code == 2) << args[0] << " gave " << code;
  }
}

// The program copied beside a file named portable.txt keeps its settings and log in its own folder
// rather than under APPDATA; the exit code is 1 even though the value is stored.
TEST(PortableTest, PortableMarkerBesideTheExecutableKeepsDataThere) {
  ScratchDir dir;
  const auto program = dir.path() / "korrimand";
  std::filesystem::copy_file(test::built::program, program);
  spit(dir.path() / "portable.txt", "");
  ScratchDir appdata;
  ProcessOptions options;
  options.env.emplace("APPDATA", appdata.path().string());
  EXPECT_EQ(run_process({program.string(), "brightness", "30"}, options).exit_code, 1);
  EXPECT_EQ(slurp(dir.path() / "deck-brightness.txt"), "30");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "deck.log"));

  // A folder called portable.txt is not the marker.
  std::filesystem::remove(dir.path() / "portable.txt");
  // A folder of the same name is not the marker, so the value lands under APPDATA's "Korrimand"
  // again.
  std::filesystem::create_directory(dir.path() / "portable.txt");
  EXPECT_EQ(run_process({program.string(), "brightness", "31"}, options).exit_code, 1);
  EXPECT_EQ(slurp(appdata.path() / "Korrimand" / "deck-brightness.txt"), "31");
}

}  // namespace
}  // namespace korrimand
