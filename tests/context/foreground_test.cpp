// The program in front as the deck sees it: folding, titles, process names, the profile choice of
// auto-follow, Studio's program list and pinning. The X11 reading itself is tested in
// tests/platform/foreground_posix_test.cpp.

#include "context/foreground.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "home/data_dir.h"
#include "support/process.h"

namespace korrimand {
namespace {

// The UTF-8 bytes of one code point.
std::string encoded(char32_t scalar) {
  std::string bytes;
  append_utf8(bytes, scalar);
  return bytes;
}

// One row of the fold table: several inputs that must each fold, alone, to the same text.
struct FoldRow {
  std::vector<char32_t> inputs;  // each folds alone to `folded`
  std::string folded;
};

// Each input is encoded as UTF-8 and folded on its own. Rows map characters to one ASCII
// character, or to nothing for the row with an empty result. The last row, which includes control
// characters, values next to the table's entries and the top of the code point range, all become
// "?".
TEST(FoldForDeck, EachCharacterOfTheTableFoldsAsItSays) {
  const FoldRow rows[] = {
      {{U'?'}, "?"},
      {{0x00A0}, " "},
      {{0x00AB, 0x2190}, "<"},
      {{0x00BB, 0x2192, 0x27A1}, ">"},
      {{0x00B7, 0x2022, 0x25CB, 0x25CF, 0x2B24}, "*"},
      {{0x2018, 0x2019, 0x201B, 0x2032}, "'"},
      {{0x201C, 0x201D, 0x201E, 0x201F, 0x2033}, "\""},
      {{0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, 0x2212}, "-"},
      {{0x2026}, "."},
      {{0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2060, 0xFEFF}, ""},
      // Neighbours of the table's entries, other symbols, scripts, control characters.
      {{0x00, 0x09, 0x0A, 0x1F, 0x7F, 0x80, 0x9F, 0x00A9, 0x00BF, 0x0100, 0x201A, 0x2016, 0x2034, 0x2027, 0x200A,
        0x2061, 0x65E5, 0x1F600, 0x10FFFF, 0xFFFD},
       "?"},
  };
  for (const auto& row : rows) {
    for (const char32_t input : row.inputs) {
      // The failing code point is printed in hex, e.g. "U+2026".
      EXPECT_EQ(fold_for_deck(encoded(input)), row.folded) << "U+" << std::hex << static_cast<std::uint32_t>(input);
    }
  }
}

// The 95 characters from 0x20 to 0x7E, less '?', leave 94 that must come back byte for byte.
TEST(FoldForDeck, PrintableAsciiStaysAsItIs) {
  std::string ascii;
  for (char c = 0x20; c <= 0x7E; ++c) {
    if (c != '?') ascii += c;
  }
  EXPECT_EQ(fold_for_deck(ascii), ascii);
}

// The 64 code points from 0xC0 to 0xFF, two UTF-8 bytes each, fold to one ASCII byte each, 64 in
// all. The named pairs pin single positions, such as 0xD7 to "x" and 0xF7 to "/", so a failure
// shows which one moved.
TEST(FoldForDeck, LatinOneLettersLoseTheirAccents) {
  std::string letters;
  for (char32_t scalar = 0xC0; scalar <= 0xFF; ++scalar) letters += encoded(scalar);
  EXPECT_EQ(fold_for_deck(letters), "AAAAAAECEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaeceeeeiiiidnooooo/ouuuuypy");
  const std::pair<char32_t, std::string_view> named[] = {{0xE9, "e"}, {0xD7, "x"}, {0xF7, "/"}, {0xDF, "s"},
                                                         {0xC0, "A"}, {0xFF, "y"}, {0xD0, "D"}, {0xFE, "p"}};
  for (const auto& [scalar, folded] : named) EXPECT_EQ(fold_for_deck(encoded(scalar)), folded) << folded;
}

// Consecutive unknown characters and literal '?' merge into one '?'. A character that folds to
// nothing sits inside a run without splitting it, but a space does split it, as "a? ?b" shows.
// Tab, newline and carriage return are each unknown, so "\t\n\r" becomes a single "?".
TEST(FoldForDeck, RunsOfUnknownsAndQuestionMarksBecomeOne) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "?"},               // three CJK characters
      {"what??", "what?"},
      {"a" + encoded(0x65E5) + "?" + encoded(0x1F600) + "b", "a?b"},
      {"?" + encoded(0x65E5), "?"},
      {encoded(0x65E5) + "?", "?"},
      {encoded(0x65E5) + encoded(0x200B) + encoded(0x65E5), "?"},  // a vanished character does not split a run
      {"a? ?b", "a? ?b"},
      {"\t\n\r", "?"},
      {"", ""},
  };
  for (const auto& [text, folded] : cases) EXPECT_EQ(fold_for_deck(text), folded) << text;
}

// A byte sequence that does not decode counts as one unknown and then merges like any other: two
// stray continuation bytes give one "?". The ASCII byte after a cut-off lead byte is kept, as in
// "?(".
TEST(FoldForDeck, InvalidUtf8IsUnknown) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"\xFF", "?"},
      {"a\xC3", "a?"},                 // cut short at the end
      {"\xC3(", "?("},                 // a lead byte without its continuation
      {"\xC0\xAF!", "?!"},             // overlong "/"
      {"\xED\xA0\x80x", "?x"},         // a surrogate
      {"\xF4\x90\x80\x80", "?"},       // past U+10FFFF
      {"\x80\xBF caf\xC3\xA9", "? cafe"},
  };
  for (const auto& [text, folded] : cases) EXPECT_EQ(fold_for_deck(text), folded) << text;
}

// `count` times "é", two bytes each.
std::string accented(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xC3\xA9";
  return text;
}

// deck_title folds first, then trims and collapses each run of white space, folded no-break spaces
// included, to one space. It then caps the result at 38 characters: 38 stay, while 39 or more keep
// the first 36 and add "..", 38 in all. The count is of folded characters, so 38 accented letters
// (76 bytes) fit. A zero-width space vanishes before counting. A tab is already '?' by the time
// spaces collapse.
TEST(DeckTitle, FoldsCollapsesWhiteSpaceAndShortens) {
  const std::string thirty_eight = "0123456789012345678901234567890123456X";
  const std::string fifty = "Fifty characters of a window title, no more or les";
  // The 50-character literal must really be longer than 38 for the cut case to test anything.
  ASSERT_EQ(fifty.size(), 50u);
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\xC3\xA9 " + encoded(0x2013) + " r\xC3\xA9sum\xC3\xA9", "Cafe - resume"},
      {"  two   spaces" + encoded(0xA0) + encoded(0xA0) + "and  more  ", "two spaces and more"},
      {thirty_eight, thirty_eight},
      {thirty_eight + "9", thirty_eight.substr(0, 36) + ".."},
      {fifty, fifty.substr(0, 36) + ".."},
      {"a" + encoded(0x200B) + std::string(37, 'b'), "a" + std::string(37, 'b')},  // the zero-width space counts not
      {accented(38), std::string(38, 'e')},  // folded characters are counted, not the bytes they came from
      {accented(39), std::string(36, 'e') + ".."},
      {"Inbox\t(3)", "Inbox?(3)"},  // a tab is a control character before it could be white space
      {"   ", ""},
      {"", ""},
      {"\xE6\x97\xA5\xE6\x9C\xAC - Editor", "? - Editor"},
  };
  for (const auto& [title, shown] : cases) EXPECT_EQ(deck_title(title), shown) << title;
}

// The name is whatever follows the last '/' or '\', whichever kind comes last. Only ASCII letters
// are lowered, and no extension is stripped, so "Firefox-ESR" becomes "firefox-esr". A path ending
// in a separator, or an empty path, gives "".
TEST(ProcessName, IsTheImageFileNameWithAsciiLowered) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/usr/lib/firefox-esr/Firefox-ESR", "firefox-esr"},
      {"C:\\Program Files\\Google\\Chrome\\Application\\CHROME.EXE", "chrome.exe"},
      {"C:/Tools\\mixed/Code.exe", "code.exe"},
      {"notepad.exe", "notepad.exe"},
      {"/opt/\xC3\x84PP", "\xC3\x84pp"},  // non-ASCII letters keep their case
      {"/usr/bin/", ""},
      {"", ""},
  };
  for (const auto& [path, process] : cases) EXPECT_EQ(process_name(path), process) << path;
}

// The path is kept as given, the process comes from process_name, and the title from deck_title,
// which trims and folds it to "Cafe". An empty WindowInfo gives an empty Foreground.
TEST(ForegroundFrom, KeepsThePathAndReadsProcessAndTitle) {
  const platform::WindowInfo window{"  Caf\xC3\xA9  ", "C:\\Apps\\CHROME.EXE"};
  EXPECT_EQ(foreground_from(window), (Foreground{"chrome.exe", "C:\\Apps\\CHROME.EXE", "Cafe"}));
  EXPECT_EQ(foreground_from({}), Foreground{});
}

Profile follow_profile(std::string name, std::vector<std::string> match = {}, std::string match_title = {}) {
  Profile profile;
  profile.name = std::move(name);
  profile.match = std::move(match);
  profile.match_title = std::move(match_title);
  return profile;
}

struct ChoiceCase {
  std::string_view what;
  std::vector<Profile> profiles;
  std::optional<Foreground> foreground;
  std::size_t chosen;
};

// Leaves the path empty; the cases here depend only on process and title.
Foreground in_front(std::string process, std::string title) { return Foreground{std::move(process), {}, std::move(title)}; }

// A match entry fits a process equal to it, ignoring case, or equal to it less a trailing ".exe",
// but not a mere prefix. match_title fits a title containing it, ignoring case. With both set,
// both must fit; with the title alone, any process fits. Titles here are compared as given, while
// match_title is not folded, so "Caf" plus an accent never fits the title "Cafe". An empty process
// fits no entry, even when the title spells one.
TEST(ChooseProfile, FollowsTheRulesInLoadOrder) {
  const std::vector<Profile> browser{follow_profile("Browser", {"chrome.exe"}), follow_profile("default")};
  const std::vector<Profile> code{follow_profile("default"), follow_profile("Code", {"code.exe"}, "ReadMe")};
  const std::vector<Profile> docs{follow_profile("default"), follow_profile("Docs", {}, "Manual")};
  const std::vector<Profile> named{follow_profile("default"), follow_profile("notepad.exe"), follow_profile("Gimp")};
  // A profile with no rules fits when its name equals the process, or the process plus ".exe";
  // "gimp" does not fit "gimp.exe", and an empty name or ".exe" alone fits nothing. Profiles are
  // tried in list order. Failing all of them, or with no window, the first profile named exactly
  // "default" wins ("Default" does not count), else index 0. Index 0 is also returned for an empty
  // list.
  const ChoiceCase cases[] = {
      {"match entry", browser, in_front("chrome.exe", "New Tab"), 0},
      {"match entry in another case", browser, in_front("CHROME.EXE", ""), 0},
      {"match entry without .exe on Linux", browser, in_front("chrome", ""), 0},
      {"no entry fits", browser, in_front("chromium", ""), 1},
      {"not a prefix", browser, in_front("chrome.ex", ""), 1},
      {"unreadable process", browser, in_front("", "chrome.exe"), 1},
      {"process and title", code, in_front("code.exe", "README.md - Visual Studio Code"), 1},
      {"process and title, any case", code, in_front("code.exe", "readme"), 1},
      {"process without .exe and title", code, in_front("code", "x ReAdMe x"), 1},
      {"process but not title", code, in_front("code.exe", "main.cpp"), 0},
      {"title but not process", code, in_front("notepad.exe", "readme.txt"), 0},
      {"title but no process", code, in_front("", "readme.txt"), 0},
      {"title only", docs, in_front("", "User manual - Viewer"), 1},
      {"title only, any process", docs, in_front("okular", "MANUAL"), 1},
      {"title longer than the title", docs, in_front("", "Manua"), 0},
      {"no window in front", docs, std::nullopt, 0},
      {"name as process", named, in_front("notepad.exe", ""), 1},
      {"name as process in another case", named, in_front("NotePad.Exe", ""), 1},
      {"name with .exe as Linux process", named, in_front("notepad", ""), 1},
      {"name without .exe", named, in_front("gimp", ""), 2},
      {"name does not gain .exe", named, in_front("gimp.exe", ""), 0},
      {"first fitting profile wins",
       {follow_profile("default"), follow_profile("A", {"x.exe"}), follow_profile("B", {"x.exe"})},
       in_front("x.exe", ""),
       1},
      {"empty name never fits an empty process", {follow_profile(""), follow_profile("default")}, in_front("", ""), 1},
      {".exe alone is no name",
       {follow_profile("default"), follow_profile("E", {".exe"}, "t")},
       in_front("", "t"),
       0},
      {"a title that folding changes never fits",
       {follow_profile("default"), follow_profile("Cafe", {}, "Caf\xC3\xA9")},
       in_front("", "Cafe"),
       0},
      {"Default is not default",
       {follow_profile("one", {"one"}), follow_profile("Default"), follow_profile("two", {"two"})},
       in_front("three", ""),
       0},
      {"the first default",
       {follow_profile("one", {"one"}), follow_profile("Default"), follow_profile("default"), follow_profile("default")},
       in_front("three", ""),
       2},
      {"no profiles", {}, in_front("x", "y"), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_profile(c.profiles, c.foreground), c.chosen) << c.what;
}

// foreground_from lowers the image name, so a Windows "CHROME.EXE" fits "chrome.exe". The
// extensionless Linux image "chrome" fits through the optional ".exe".
TEST(ChooseProfile, AnUppercaseImageNameReadsAsItsLowerCase) {
  const std::vector<Profile> profiles{follow_profile("default"), follow_profile("Browser", {"chrome.exe"})};
  EXPECT_EQ(choose_profile(profiles, foreground_from({"Tab", "C:\\Chrome\\CHROME.EXE"})), 1u);
  EXPECT_EQ(choose_profile(profiles, foreground_from({"Tab", "/opt/google/chrome/chrome"})), 1u);
}

platform::WindowInfo open_window(std::string title, std::string image) { return {std::move(title), std::move(image)}; }

struct ProgramsCase {
  std::string_view what;
  std::vector<platform::WindowInfo> windows;
  std::vector<ProgramWindow> listed;
};

// One entry per process name, sorted by the bytes of the lowered names: "_tool", "alpha", "zed",
// then the name that starts with a 0xC3 byte. Each entry keeps the title of the first window seen
// for that process: "Tab B" over "Tab A", and "z" over "Z2" once "Zed" and "zed" merge. A window
// whose deck title is empty, or whose process name is empty, is dropped without blocking a later
// window of the same process. The listed title is the deck title: "Cafe " plus 31 x's makes 36
// characters, then "..".
TEST(ProgramsOf, OneEntryPerProcessSortedByName) {
  const ProgramsCase cases[] = {
      {"two browser windows and a mail program",
       {open_window("Tab B - Firefox", "/usr/lib/firefox/firefox"), open_window("Inbox", "/usr/bin/thunderbird"),
        open_window("Tab A - Firefox", "/usr/lib/firefox/firefox")},
       {{"firefox", "Tab B - Firefox"}, {"thunderbird", "Inbox"}}},
      {"an empty title is never listed",
       {open_window("", "/usr/bin/xterm"), open_window(" " + encoded(0x200B) + " ", "/usr/bin/xterm"),
        open_window("shell", "/usr/bin/xterm")},
       {{"xterm", "shell"}}},
      {"an unreadable process is never listed", {open_window("secret", ""), open_window("x", "/bin/")}, {}},
      {"bytes order the names, after lower-casing",
       {open_window("z", "/bin/Zed"), open_window("e", "/bin/\xC3\xA9macs"), open_window("t", "/bin/_tool"),
        open_window("a", "/bin/alpha"), open_window("Z2", "/bin/zed")},
       {{"_tool", "t"}, {"alpha", "a"}, {"zed", "z"}, {"\xC3\xA9macs", "e"}}},
      {"titles read as the deck shows them",
       {open_window("Caf\xC3\xA9   " + std::string(40, 'x'), "C:\\Apps\\Notes.EXE")},
       {{"notes.exe", "Cafe " + std::string(31, 'x') + ".."}}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(programs_of(c.windows), c.listed) << c.what;
}

// The log may already hold lines from earlier runs, so only the text appended after the starting
// size is compared, with its stamps removed. A missing log reads as empty. ASSERT_GE keeps substr
// from running past the end if the log got shorter.
TEST(TogglePin, FlipsTheFlagAndLogsIt) {
  const auto log = data_dir() / "deck.log";
  const auto before = test::slurp(log).value_or("").size();
  bool pinned = false;
  toggle_pin(pinned);
  EXPECT_TRUE(pinned);
  toggle_pin(pinned);
  EXPECT_FALSE(pinned);
  const auto after = test::slurp(log).value_or("");
  ASSERT_GE(after.size(), before);
  EXPECT_EQ(test::without_stamps(after.substr(before)), "auto-follow pinned\nauto-follow resumed\n");
}

}  // namespace
}  // namespace korrimand
