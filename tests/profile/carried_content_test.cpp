// The content the program carries: the built-in tile library and the starter profiles. They are
// read with the same strict reader as the user's files and must survive a write and a read.

#include <cctype>
#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "profile/builtin_library.h"
#include "profile/library.h"
#include "profile/profile_json.h"
#include "profile/profile_rules.h"
#include "profile/starters.h"

namespace korrimand {
namespace {

// The key names a chord may use; any other piece longer than one character is an unknown key.
bool chord_is_valid(std::string_view chord) {
  // Pieces are lower-cased before any lookup, so these sets hold only lower-case names.
  static const std::set<std::string, std::less<>> modifiers{"ctrl", "control", "shift", "alt", "win", "gui", "cmd", "meta"};
  // An immediately invoked lambda builds this set once, adding f1 through f24 to the fixed names.
  static const std::set<std::string, std::less<>> named = [] {
    std::set<std::string, std::less<>> keys{"space", "enter",  "return", "esc",      "escape", "backspace",
                                            "tab",   "insert", "delete", "home",     "end",    "pageup",
                                            "pagedown", "up",  "down",   "left",     "right"};
    for (int i = 1; i <= 24; ++i) keys.insert("f" + std::to_string(i));
    return keys;
  }();
  int keys = 0;
  std::size_t start = 0;
  // Because of <=, a trailing '+' yields one more, empty piece; 'ctrl++' splits into ctrl and two
  // empty pieces, all skipped, so it passes with no key counted.
  while (start <= chord.size()) {
    // find gives npos when no '+' is left, and min clamps that to the chord's end so the last
    // piece runs to the end.
    const auto end = std::min(chord.find('+', start), chord.size());
    std::string piece(chord.substr(start, end - start));
    start = end + 1;
    // Spaces are dropped first, so 'Ctrl + C' reads as ctrl and c.
    std::erase_if(piece, [](char c) { return c == ' '; });
    for (char& c : piece) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (piece.empty() || modifiers.contains(piece)) continue;
    // One printable ASCII character other than space counts as a key; anything longer must be a
    // named key, so 'del' and 'pgup' fail.
    const bool single = piece.size() == 1 && piece[0] >= 0x21 && piece[0] <= 0x7E;
    if (!single && !named.contains(piece)) return false;
    ++keys;
  }
  // Modifiers may repeat freely, but at most two other keys are allowed, so 'ctrl+alt+a+b+c' fails
  // with three.
  return keys <= 2;
}

// Recurses into steps so that chords nested in a sequence are checked as well.
void expect_chords_valid(const ActionSpec& action, const std::string& where) {
  if (action.type == ActionType::key) {
    EXPECT_TRUE(chord_is_valid(action.chord)) << where << ": " << action.chord;
  }
  for (const auto& step : action.steps) expect_chords_valid(step, where);
}

// Checks that hold for every carried tile: its chords type, its colour reads, its label fits a
// tile at the small font size without being cut.
void expect_usable(const TileSpec& tile, const std::string& where) {
  expect_chords_valid(tile.tap, where);
  expect_chords_valid(tile.hold, where);
  EXPECT_TRUE(parse_colour(tile.bg)) << where << ": " << tile.bg;
  EXPECT_FALSE(tile.label.empty()) << where;
  // At most 11 bytes, counted by size, and any lower-case ASCII letter fails, so labels must be
  // written in capitals.
  EXPECT_LE(tile.label.size(), 11u) << where << ": " << tile.label;
  for (char c : tile.label) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << where << ": " << tile.label;
}

// Gives the key that the count and name checks group by: the app name for app groups, otherwise
// common or other.
std::string group_name(const LibraryGroup& group) {
  switch (group.kind) {
    case LibraryGroup::Kind::common:
      return "common";
    case LibraryGroup::Kind::other:
      return "other";
    case LibraryGroup::Kind::app:
      return group.app;
  }
  return "";
}

TEST(BuiltinLibrary, ReadsStrictlyAndSurvivesAWriteAndARead) {
  const auto& entries = builtin_library();
  // The exact size pins the library's content, so adding or removing an entry means updating this
  // count and the group counts below.
  ASSERT_EQ(entries.size(), 579u);
  const auto written = library_to_json(entries);
  ASSERT_TRUE(written);
  // Writing and then reading back must give equal entries, so neither the writer nor the reader
  // may drop anything an entry holds.
  const auto again = library_from_json(*written);
  ASSERT_TRUE(again) << again.error().render();
  EXPECT_EQ(*again, entries);
}

TEST(BuiltinLibrary, HoldsTheGroupsStudioLists) {
  std::map<std::string, int> counts;
  for (const auto& entry : builtin_library()) ++counts[group_name(entry.group)];
  // These counts sum to 579 (98 + 80 + 65 + 55 + 52 + 51 + 49 + 47 + 44 + 23 + 7 + 8), matching
  // the total above.
  const std::map<std::string, int> expected{
      {"common", 98},      {"code.exe", 80},   {"excel.exe", 65},    {"winword.exe", 55},
      {"photoshop.exe", 52}, {"outlook.exe", 51}, {"ms-teams.exe", 49}, {"powerpnt.exe", 47},
      {"chrome.exe", 44},  {"explorer.exe", 23}, {"slack.exe", 7},     {"other", 8},
  };
  EXPECT_EQ(counts, expected);
}

TEST(BuiltinLibrary, EveryTileIsUsableAndNamedOncePerGroup) {
  std::set<std::pair<std::string, std::string>> names;
  for (const auto& entry : builtin_library()) {
    const auto where = group_name(entry.group) + " / " + entry.name;
    expect_usable(entry.tile, where);
    // emplace's second member is false when the pair is already present, catching a name repeated
    // within one group; the same name in two groups is allowed.
    EXPECT_TRUE(names.emplace(group_name(entry.group), entry.name).second) << "repeated: " << where;
  }
}

TEST(BuiltinLibrary, OtherHoldsTheLiveFacesAndPcActions) {
  // The pointers keep library order, which the expected list below follows index by index.
  std::vector<const Entry*> other;
  for (const auto& entry : builtin_library()) {
    if (entry.group.kind == LibraryGroup::Kind::other) other.push_back(&entry);
  }
  ASSERT_EQ(other.size(), 8u);
  struct Expected {
    std::string name;
    std::optional<LiveFace> live;
    ActionType tap;
  };
  const std::vector<Expected> expected{
      {"Stop following", std::nullopt, ActionType::pin_toggle},
      {"Join meeting", std::nullopt, ActionType::join_meeting},
      {"Oracle", LiveFace{LiveKind::oracle, ""}, ActionType::oracle},
      {"Stopwatch", LiveFace{LiveKind::timer, ""}, ActionType::timer},
      {"Disk", LiveFace{LiveKind::disk, ""}, ActionType::none},
      {"CPU", LiveFace{LiveKind::widget, "com.korrimand.system.cpu"}, ActionType::none},
      {"Media face", LiveFace{LiveKind::media, ""}, ActionType::none},
      {"Next meeting", LiveFace{LiveKind::meeting, ""}, ActionType::none},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(other[i]->name, expected[i].name);
    EXPECT_EQ(other[i]->tile.live, expected[i].live) << expected[i].name;
    EXPECT_EQ(other[i]->tile.tap.type, expected[i].tap) << expected[i].name;
  }
  // Index 3 is the stopwatch: tap starts and stops it, and hold resets it.
  EXPECT_EQ(other[3]->tile.tap.action, "start_stop");
  EXPECT_EQ(other[3]->tile.hold.type, ActionType::timer);
  EXPECT_EQ(other[3]->tile.hold.action, "reset");
}

TEST(StarterProfiles, ReadStrictlyAndSurviveAWriteAndARead) {
  for (const auto& starter : starter_profiles()) {
    SCOPED_TRACE(std::string(starter.name));
    const auto profile = profile_from_json(starter.text);
    ASSERT_TRUE(profile) << profile.error().render();
    EXPECT_EQ(profile->name, starter.name);
    const auto written = profile_to_json(*profile);
    ASSERT_TRUE(written);
    const auto again = profile_from_json(*written);
    ASSERT_TRUE(again) << again.error().render();
    EXPECT_EQ(*again, *profile);
  }
}

TEST(StarterProfiles, FillEveryPageWithColouredCapitalisedTiles) {
  // Every starter's name must be a key of this map; the default starter matches no program.
  const std::map<std::string, std::vector<std::string>, std::less<>> matches{
      {"default", {}},
      {"chrome", {"chrome.exe"}},
      {"code", {"code.exe", "code - insiders.exe", "cursor.exe", "windsurf.exe"}},
      {"outlook", {"olk.exe", "outlook.exe"}},
  };
  for (const auto& starter : starter_profiles()) {
    SCOPED_TRACE(std::string(starter.name));
    const auto profile = profile_from_json(starter.text);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->match, matches.find(starter.name)->second);
    EXPECT_EQ(profile->pages.size(), starter.name == "default" ? 2u : 1u);
    // The raw JSON is parsed too, because the reader fills bg with a default, so only the text
    // shows whether each tile sets its own colour.
    const auto raw = nlohmann::json::parse(starter.text);
    for (std::size_t p = 0; p < profile->pages.size(); ++p) {
      ASSERT_EQ(profile->pages[p].size(), 12u);
      for (std::size_t t = 0; t < 12; ++t) {
        expect_usable(profile->pages[p][t], fmt::format("page {} tile {}", p, t));
        EXPECT_TRUE(raw["pages"][p][t].contains("bg")) << "page " << p << " tile " << t;
      }
    }
    EXPECT_EQ(profile->pages.back().back().tap.type, ActionType::pin_toggle) << "every starter ends with PIN";
  }
}

TEST(StarterProfiles, DefaultMoreTileLeadsToTheMediaPage) {
  // The first starter is taken to be default: tile 11 of page 0 leads to page 1, and tile 9 is a
  // select-all, pause, copy sequence.
  const auto profile = profile_from_json(starter_profiles()[0].text);
  ASSERT_TRUE(profile);
  const auto& more = profile->pages[0][11];
  EXPECT_EQ(more.label, "MORE >");
  EXPECT_EQ(more.tap.type, ActionType::goto_page);
  EXPECT_EQ(more.tap.page, 1);
  const auto& copy_all = profile->pages[0][9].tap;
  ASSERT_EQ(copy_all.type, ActionType::sequence);
  ASSERT_EQ(copy_all.steps.size(), 3u);
  EXPECT_EQ(copy_all.steps[0].chord, "ctrl+a");
  EXPECT_EQ(copy_all.steps[1].ms, 150);
  EXPECT_EQ(copy_all.steps[2].chord, "ctrl+c");
}

TEST(CarriedChords, ValidityCheckRejectsWhatTheParserRejects) {
  // pgup, printscreen and del are not in the named set, and a+b+c counts three keys against the
  // limit of two.
  for (const char* chord : {"ctrl+pgup", "ctrl+alt+a+b+c", "win+printscreen", "del"}) {
    EXPECT_FALSE(chord_is_valid(chord)) << chord;
  }
  for (const char* chord : {"Ctrl + C", "ctrl++", "shift", "win+shift+s", "ctrl+`", "f24"}) {
    EXPECT_TRUE(chord_is_valid(chord)) << chord;
  }
}

}  // namespace
}  // namespace korrimand
