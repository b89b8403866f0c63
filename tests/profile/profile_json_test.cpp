/*
 * Tests the profile JSON reader and writer against a fixture that holds every action and condition
 * type. Further tests pin down defaults, null handling, unknown keys, number and text spelling,
 * key order and the exact error messages with their positions. Text is read into Profile values
 * and written back, and most tests require the output to read back equal; for the fixture, the
 * output must also match the file byte for byte. The portable form wraps a profile with a schema
 * version, optional dependencies and embedded icon data.
 */
#include "profile/profile_json.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/built_paths.h"
#include "support/whole_file.h"

namespace korrimand {
namespace {

// Reads a file from the built test-data folder; a failed read is recorded and an empty string is
// returned, so the calling test goes on to fail at its own checks.
std::string fixture(const char* name) {
  auto text = platform::read_file(std::string(test::built::test_data) + "/profile/" + name, test::whole_file);
  EXPECT_TRUE(text.has_value()) << name;
  return text.value_or("");
}

// Records the action's type and walks a toggle's on and off branches and any steps; on and off are
// dereferenced, so a toggle here must have both.
void collect(const ActionSpec& action, std::set<ActionType>& seen) {
  seen.insert(action.type);
  if (action.type == ActionType::toggle) {
    collect(*action.on, seen);
    collect(*action.off, seen);
  }
  for (const ActionSpec& step : action.steps) collect(step, seen);
}

// The same walk for conditions: all and any recurse into their list, and not into its operand,
// which must be present.
void collect(const Cond& cond, std::set<CondType>& seen) {
  seen.insert(cond.type);
  for (const Cond& part : cond.conditions) collect(part, seen);
  if (cond.type == CondType::not_) collect(*cond.condition, seen);
}

TEST(ProfileJson, EveryActionAndConditionTypeSurvivesReadingAndWriting) {
  const std::string text = fixture("every_kind.json");
  const auto profile = profile_from_json(text);
  ASSERT_TRUE(profile.has_value()) << profile.error().render();

  std::set<ActionType> actions;
  std::set<CondType> conds;
  for (const Page& page : profile->pages) {
    for (const TileSpec& tile : page) {
      collect(tile.tap, actions);
      collect(tile.hold, actions);
      for (const Variant& variant : tile.when) {
        collect(variant.cond, conds);
        if (variant.tap) collect(*variant.tap, actions);
      }
    }
  }
  // Matching the full type lists proves the fixture uses each type at least once, so the round
  // trip below covers all of them.
  EXPECT_EQ(actions.size(), all_action_types.size());
  EXPECT_EQ(conds.size(), all_cond_types.size());

  const auto written = profile_to_json(*profile);
  ASSERT_TRUE(written.has_value());
  // The writer emits no final newline, and the fixture must otherwise equal its output exactly, so
  // any change to layout or key order means updating the fixture.
  EXPECT_EQ(*written + "\n", text);
  EXPECT_EQ(profile_from_json(*written), *profile);
}

TEST(ProfileJson, ReadsTheFieldsOfEachType) {
  const auto profile = profile_from_json(fixture("every_kind.json"));
  ASSERT_TRUE(profile.has_value());
  const Page& first = profile->pages[0];
  EXPECT_EQ(first[0].tap, (ActionSpec{.type = ActionType::key, .chord = "ctrl+c"}));
  EXPECT_EQ(first[0].hold, (ActionSpec{.type = ActionType::repeat, .every = 50}));
  EXPECT_EQ(first[1].live, (LiveFace{.kind = LiveKind::media}));
  // 255 here and 4294967295 below are the largest 8-bit and 32-bit values, showing that the reader
  // keeps boundary values.
  EXPECT_EQ(first[2].hold.profile, 255);
  EXPECT_TRUE(first[3].tap_confirm);
  EXPECT_EQ(first[3].hold.command, "echo \"hi\" > out.txt");
  EXPECT_EQ(first[6].tap.secs, 4294967295u);
  EXPECT_EQ(first[7].tap.on->chord, "ctrl+shift+m");
  // Non-ASCII text and the control characters newline and tab must reach the string as UTF-8.
  EXPECT_EQ(first[8].tap.text, "Gr\u00fc\u00dfe, \u4e16\u754c\n\ttab");
  EXPECT_EQ(first[8].live, (LiveFace{.kind = LiveKind::widget, .widget = "com.korrimand.system.cpu"}));
  EXPECT_EQ(first[9].tap.steps[1], (ActionSpec{.type = ActionType::delay, .ms = 150}));

  const std::vector<Variant>& when = profile->pages[1][0].when;
  EXPECT_EQ(when[0].label, "JOIN");
  EXPECT_EQ(when[1].label, std::nullopt);
  EXPECT_EQ(when[2].label, "");  // present but empty is not absent
  EXPECT_EQ(when[4].cond.at_least, 1.5);
  EXPECT_EQ(when[4].cond.at_most, 2.0);
  EXPECT_EQ(when[4].cond.is, std::nullopt);
  EXPECT_EQ(when[5].cond.is, false);
  EXPECT_EQ(when[7].cond.field_is, "chrome.exe");
  EXPECT_EQ(when[9].cond.conditions[1].condition->app, "a");
  EXPECT_EQ(profile->screen, (ScreenSpec{.color = "#112233", .image = "vever_bg.png", .tint = 128}));
}

TEST(ProfileJson, TheSmallestFileLoadsWithNothingElse) {
  const auto profile = profile_from_json(R"({"name": "x", "pages": []})");
  ASSERT_TRUE(profile.has_value());
  // name and pages are the only required keys; everything else takes Profile's defaults, and the
  // writer leaves out unset parts such as match and screen.
  EXPECT_EQ(*profile, (Profile{.name = "x"}));
  EXPECT_EQ(profile_to_json(*profile), "{\n  \"name\": \"x\",\n  \"pages\": []\n}");
}

TEST(ProfileJson, AnEmptyTileGainsOnlyItsAlwaysWrittenKeys) {
  const auto profile = profile_from_json(R"({"name": "x", "pages": [[{}]]})");
  ASSERT_TRUE(profile.has_value());
  // label, icon, bg, tap and hold are always written, with bg's default colour and none actions,
  // while unset live, tap_confirm and when stay out.
  EXPECT_EQ(profile->pages[0][0], TileSpec{});
  EXPECT_EQ(profile_to_json(*profile), R"({
  "name": "x",
  "pages": [
    [
      {
        "label": "",
        "icon": "",
        "bg": "#37477a",
        "tap": {
          "type": "none"
        },
        "hold": {
          "type": "none"
        }
      }
    ]
  ]
})");
}

TEST(ProfileJson, AStarterStyleTileIsWrittenInTheFixedKeyOrder) {
  const auto profile = profile_from_json(
      R"({"name":"default","pages":[[{"tap":{"chord":"ctrl+c","type":"key"},"bg":"#223344","label":"COPY"}]]})");
  ASSERT_TRUE(profile.has_value());
  // profiles_to_json writes compactly with no spaces, and tile keys come out as label, icon, bg,
  // tap, hold whatever the input order, with type first inside an action.
  EXPECT_EQ(profiles_to_json({*profile}), R"([{"name":"default","pages":[[{"label":"COPY","icon":"","bg":"#223344",)"
                                          R"("tap":{"type":"key","chord":"ctrl+c"},"hold":{"type":"none"}}]]}])");
}

TEST(ProfileJson, NullMeansAbsentOnlyWhereAllowed) {
  // null is accepted for screen, live, tap and hold and reads as their default; for label it is an
  // error, as the fault cases show.
  const auto profile =
      profile_from_json(R"({"name": "x", "screen": null, "pages": [[{"live": null, "tap": null, "hold": null}]]})");
  ASSERT_TRUE(profile.has_value()) << profile.error().render();
  EXPECT_FALSE(profile->screen.has_value());
  EXPECT_EQ(profile->pages[0][0], TileSpec{});
}

TEST(ProfileJson, EmptyAndMissingAlternatesAreTheSame) {
  const auto with_empty = profile_from_json(R"({"name": "x", "pages": [[{"when": []}]]})");
  const auto without = profile_from_json(R"({"name": "x", "pages": [[{}]]})");
  ASSERT_TRUE(with_empty.has_value());
  ASSERT_TRUE(without.has_value());
  EXPECT_EQ(*with_empty, *without);
  // Since an empty when list equals a missing one, the writer leaves the key out.
  EXPECT_EQ(profile_to_json(*with_empty)->find("when"), std::string::npos);
}

TEST(ProfileJson, IgnoresUnknownKeysAndKeysOfOtherTypes) {
  // Repeating an unknown key is not a duplicate error, and keys that do not belong to the action's
  // type, such as ms on a key action, are skipped without a type check.
  const auto profile = profile_from_json(R"({"name": "x", "comment": 1, "comment": [2], "pages": [[
      {"tap": {"type": "key", "chord": "f5", "ms": "not a number", "url": 7}, "colour": "red"}]]})");
  ASSERT_TRUE(profile.has_value()) << profile.error().render();
  EXPECT_EQ(profile->pages[0][0].tap, (ActionSpec{.type = ActionType::key, .chord = "f5"}));
}

TEST(ProfileJson, WritesNonAsciiTextAsItIs) {
  Profile profile{.name = "caf\u00e9", .pages = {{TileSpec{.label = "\u25b6 \u4e16"}}}};
  const auto text = profile_to_json(profile);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\"caf\u00e9\""), std::string::npos);
  EXPECT_NE(text->find("\"\u25b6 \u4e16\""), std::string::npos);
  EXPECT_EQ(text->find("\\u"), std::string::npos);
}

TEST(ProfileJson, NumbersWithAFractionKeepOneSpellingAcrossRoundTrips) {
  const auto profile = profile_from_json(R"({"name": "x", "pages": [[{"when": [
      {"cond": {"type": "state", "key": "k", "at_least": 3, "at_most": 0.1}}]}]]})");
  ASSERT_TRUE(profile.has_value());
  const auto once = profile_to_json(*profile);
  ASSERT_TRUE(once.has_value());
  // A whole number read into a fractional field is written with .0, so 3 becomes 3.0 while 0.1
  // keeps its short spelling; rereading and rewriting must give the same bytes.
  EXPECT_NE(once->find("\"at_least\": 3.0,"), std::string::npos) << *once;
  EXPECT_NE(once->find("\"at_most\": 0.1\n"), std::string::npos) << *once;
  EXPECT_EQ(profile_to_json(*profile_from_json(*once)), *once);
}

TEST(ProfileJson, TextThatIsNotUtf8CannotBeWritten) {
  // A 0xFF byte never occurs in valid UTF-8, so writing fails instead of producing text that
  // cannot be read back.
  const Profile profile{.name = "bad\xff", .pages = {}};
  const auto text = profile_to_json(profile);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().render(), "text is not valid UTF-8");
}

struct ReaderFault {
  const char* text;
  const char* message;
};

TEST(ProfileJson, ReaderFaultsNameTheirPlace) {
  // Positions are the 1-based line and column of the last character read: the closing brace for a
  // missing field, the closing quote of a repeated key, or the end of a bad value. Integer fields
  // check both range and kind, so 300, -1, 1.5 and "1" are refused as u8 with different messages.
  const ReaderFault cases[] = {
      {R"({"pages": []})", "missing field `name` at line 1 column 13"},
      {"{\n  \"name\": \"x\"\n}", "missing field `pages` at line 3 column 1"},
      {R"({"name": "x", "name": "y", "pages": []})", "duplicate field `name` at line 1 column 20"},
      {R"([])", "invalid type: sequence, expected a profile at line 1 column 2"},
      {R"({"name": 5, "pages": []})", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {R"({"name": "x", "match": "chrome.exe", "pages": []})",
       "invalid type: string \"chrome.exe\", expected a sequence at line 1 column 35"},
      {R"({"name": "x", "pages": [{}]})", "invalid type: map, expected a sequence at line 1 column 26"},
      {R"({"name": "x", "pages": [[7]]})", "invalid type: integer `7`, expected a tile at line 1 column 26"},
      {R"({"name": "x", "pages": [[{"label": null}]]})", "invalid type: null, expected a string at line 1 column 39"},
      {R"({"name": "x", "pages": [[{"label": "a", "label": "b"}]]})", "duplicate field `label` at line 1 column 47"},
      {R"({"name": "x", "pages": [[{"live": "clock"}]]})",
       "unknown variant `clock`, expected one of `media`, `timer`, `disk`, `meeting`, `oracle` at line 1 column 41"},
      {R"({"name": "x", "pages": [[{"live": {"gadget": "a.b"}}]]})",
       "unknown variant `gadget`, expected `widget` at line 1 column 43"},
      {R"({"name": "x", "pages": [[{"live": {"widget": 1}}]]})",
       "invalid type: integer `1`, expected a string at line 1 column 46"},
      {R"({"name": "x", "pages": [[{"live": 3}]]})",
       "invalid type: integer `3`, expected a live face at line 1 column 35"},
      {R"({"name": "x", "pages": [[{"tap_confirm": "yes"}]]})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 46"},
      {R"({"name": "x", "pages": [[{"tap": {"chord": "f5"}}]]})", "missing field `type` at line 1 column 48"},
      {R"({"name": "x", "pages": [[{"tap": {"type": "keys"}}]]})",
       "unknown variant `keys`, expected one of `none`, `key`, `media`, `goto_page`, `goto_profile`, `launch`, "
       "`shell`, `http`, `url`, `pin_toggle`, `repeat`, `timer`, `toggle`, `oracle`, `join_meeting`, `text`, "
       "`extension`, `sequence`, `delay` at line 1 column 48"},
      {R"({"name": "x", "pages": [[{"tap": {"type": "key"}}]]})", "missing field `chord` at line 1 column 48"},
      {R"({"name": "x", "pages": [[{"tap": {"type": "goto_page", "page": 300}}]]})",
       "invalid value: integer `300`, expected u8 at line 1 column 66"},
      {R"({"name": "x", "pages": [[{"tap": {"type": "goto_page", "page": -1}}]]})",
       "invalid value: integer `-1`, expected u8 at line 1 column 65"},
      {R"({"name": "x", "pages": [[{"tap": {"type": "goto_page", "page": 1.5}}]]})",
       "invalid type: floating point `1.5`, expected u8 at line 1 column 66"},
      {R"({"name": "x", "pages": [[{"tap": {"type": "goto_page", "page": "1"}}]]})",
       "invalid type: string \"1\", expected u8 at line 1 column 66"},
      {R"({"name": "x", "pages": [[{"hold": {"type": "delay", "ms": 65536}}]]})",
       "invalid value: integer `65536`, expected u16 at line 1 column 63"},
      {R"({"name": "x", "pages": [[{"hold": {"type": "timer", "secs": 4294967296}}]]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 70"},
      {R"({"name": "x", "pages": [[{"tap": {"type": "toggle", "state": "toggle.a", "on": {"type": "x"}}}]]})",
       "unknown variant `x`, expected one of `none`, `key`, `media`, `goto_page`, `goto_profile`, `launch`, "
       "`shell`, `http`, `url`, `pin_toggle`, `repeat`, `timer`, `toggle`, `oracle`, `join_meeting`, `text`, "
       "`extension`, `sequence`, `delay` at line 1 column 91"},
      {R"({"name": "x", "pages": [[{"tap": {"type": "sequence", "steps": [{"type": "delay"}]}}]]})",
       "missing field `ms` at line 1 column 81"},
      {R"({"name": "x", "pages": [[{"when": [{"label": "A"}]}]]})", "missing field `cond` at line 1 column 49"},
      {R"({"name": "x", "pages": [[{"when": [{"cond": {"type": "state", "key": "k", "is": "on"}}]}]]})",
       "invalid type: string \"on\", expected a boolean at line 1 column 84"},
      {R"({"name": "x", "pages": [[{"when": [{"cond": {"type": "field", "field": "f", "is": true}}]}]]})",
       "invalid type: boolean `true`, expected a string at line 1 column 86"},
      {R"({"name": "x", "pages": [[{"when": [{"cond": {"type": "state", "key": "k", "at_most": "9"}}]}]]})",
       "invalid type: string \"9\", expected f64 at line 1 column 88"},
      {R"({"name": "x", "pages": [[{"when": [{"cond": {"type": "time_between", "from": "22:00"}}]}]]})",
       "missing field `to` at line 1 column 85"},
      {R"({"name": "x", "pages": [[{"when": [{"cond": {"type": "not"}}]}]]})",
       "missing field `condition` at line 1 column 59"},
      {R"({"name": "x", "pages": [[{"when": [{"cond": {"type": "later"}}]}]]})",
       "unknown variant `later`, expected one of `meeting_within`, `title_contains`, `app_is`, `state`, "
       "`time_between`, `field`, `all`, `any`, `not` at line 1 column 60"},
      {R"({"name": "x", "pages": [[{"when": [{"cond": {"type": "meeting_within", "minutes": 65536}}]}]]})",
       "invalid value: integer `65536`, expected u16 at line 1 column 87"},
      {R"({"name": "x", "screen": {"tint": 256}, "pages": []})",
       "invalid value: integer `256`, expected u8 at line 1 column 36"},
      {R"({"name": "x", "pages": []} {})", "trailing characters at line 1 column 28"},
  };
  // ASSERT stops at the first case that unexpectedly reads, since calling error() on it would not
  // be valid.
  for (const auto& c : cases) {
    const auto profile = profile_from_json(c.text);
    ASSERT_FALSE(profile.has_value()) << c.text;
    EXPECT_EQ(profile.error().render(), c.message) << c.text;
  }
}

// The portable writer puts schemaVersion first and leaves requires and icons out when empty; a
// dependency's version is written only when set.
TEST(PortableJson, WritesOnlyWhatItHoldsAndReadsItBack) {
  Portable bare{.profile = Profile{.name = "work"}};
  const auto text = portable_to_json(bare);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "{\n  \"schemaVersion\": 1,\n  \"profile\": {\n    \"name\": \"work\",\n    \"pages\": []\n  }\n}");
  EXPECT_EQ(portable_from_json(*text), bare);

  Portable full = bare;
  full.dependencies = {Dependency{.id = "com.example.lights", .version = "1.2.0"},
                       Dependency{.id = "com.example.weather"}};
  // The written icons come out sorted by name, so a.png appears first although it is listed second
  // here.
  full.icons = {{"icons/b.png", "AAEC"}, {"a.png", "iVBORw0KGgo="}};
  const auto full_text = portable_to_json(full);
  ASSERT_TRUE(full_text.has_value());
  EXPECT_NE(full_text->find(R"("requires": [
    {
      "id": "com.example.lights",
      "version": "1.2.0"
    },
    {
      "id": "com.example.weather"
    }
  ],
  "icons": {
    "a.png": "iVBORw0KGgo=",
    "icons/b.png": "AAEC"
  })"),
            std::string::npos)
      << *full_text;
  EXPECT_EQ(portable_from_json(*full_text), full);
}

TEST(PortableJson, ReportsAMissingVersionAndARepeatedPicture) {
  // schemaVersion is required, and a repeated icon name is a duplicate-field error, the same as a
  // repeated key anywhere else.
  EXPECT_EQ(portable_from_json(R"({"profile": {"name": "x", "pages": []}})").error().render(),
            "missing field `schemaVersion` at line 1 column 39");
  EXPECT_EQ(portable_from_json(R"({"schemaVersion": 1, "profile": {"name": "x", "pages": []},
      "icons": {"a.png": "", "a.png": ""}})")
                .error()
                .render(),
            "duplicate field `a.png` at line 2 column 36");
}

}  // namespace
}  // namespace korrimand
