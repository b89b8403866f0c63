/*
 * Tests the tile library's JSON form with its three group kinds, reader errors with their
 * positions, and the library.json file kept in a folder. A missing file loads as empty. Saving
 * writes indented JSON with the always-written tile keys filled in. File system failures come back
 * in the system's own words, with save adding the action and the path.
 */
#include "profile/library.h"

#include <gtest/gtest.h>

#include "support/os_words.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

using test::ScratchDir;

// A group is the string common or other, or an object with a single app key.
const char* const three_groups = R"([
  {"name": "Copy", "group": "common", "tile": {"label": "COPY", "tap": {"type": "key", "chord": "ctrl+c"}}},
  {"name": "Stopwatch", "group": "other",
   "tile": {"label": "WATCH", "live": "timer", "tap": {"type": "timer", "action": "start_stop"}}},
  {"name": "Sum", "group": {"app": "excel.exe"}, "tile": {"label": "SUM", "tap": {"type": "key", "chord": "alt+="}}}
])";

TEST(LibraryJson, ReadsTheThreeKindsOfGroup) {
  const auto entries = library_from_json(three_groups);
  ASSERT_TRUE(entries.has_value()) << entries.error().render();
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].group, LibraryGroup{.kind = LibraryGroup::Kind::common});
  EXPECT_EQ((*entries)[1].group, LibraryGroup{.kind = LibraryGroup::Kind::other});
  EXPECT_EQ((*entries)[1].tile.live, LiveFace{.kind = LiveKind::timer});
  EXPECT_EQ((*entries)[2].group, (LibraryGroup{.kind = LibraryGroup::Kind::app, .app = "excel.exe"}));
  EXPECT_EQ((*entries)[2].tile.tap.chord, "alt+=");
}

TEST(LibraryJson, NamesWhatIsWrong) {
  // Each message ends with the line and column where reading stopped; a bad group string names
  // both string variants, and a bad object key names app.
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "invalid type: map, expected a sequence at line 1 column 2"},
      {R"([{"name": "A", "group": "common"}])", "missing field `tile` at line 1 column 33"},
      {R"([{"name": "A", "tile": {}}])", "missing field `group` at line 1 column 26"},
      {R"([{"name": "A", "group": "mine", "tile": {}}])",
       "unknown variant `mine`, expected `common` or `other` at line 1 column 30"},
      {R"([{"name": "A", "group": {"program": "x"}, "tile": {}}])",
       "unknown variant `program`, expected `app` at line 1 column 34"},
      {R"([{"name": "A", "group": 1, "tile": {}}])",
       "invalid type: integer `1`, expected a library group at line 1 column 25"},
  };
  for (const auto& [text, message] : cases) {
    const auto entries = library_from_json(text);
    ASSERT_FALSE(entries.has_value()) << text;
    EXPECT_EQ(entries.error().render(), message);
  }
}

TEST(UserLibrary, MissingFileIsAnEmptyLibrary) {
  ScratchDir folder;
  const auto entries = load_library(folder.path());
  ASSERT_TRUE(entries.has_value());
  EXPECT_TRUE(entries->empty());
}

TEST(UserLibrary, SavesInTheWrittenFormAndLoadsBack) {
  ScratchDir folder;
  const auto profiles = folder.path() / "profiles";
  const std::vector<Entry> entries = {
      Entry{.name = "Sum",
            .group = {.kind = LibraryGroup::Kind::app, .app = "excel.exe"},
            .tile = TileSpec{.label = "SUM", .tap = ActionSpec{.type = ActionType::key, .chord = "alt+="}}},
  };
  ASSERT_TRUE(save_library(profiles, entries).has_value());
  // icon, bg and hold are written although the entry left them unset; bg takes the default colour
  // and hold the none action.
  EXPECT_EQ(folder.read("profiles/library.json"), R"([
  {
    "name": "Sum",
    "group": {
      "app": "excel.exe"
    },
    "tile": {
      "label": "SUM",
      "icon": "",
      "bg": "#37477a",
      "tap": {
        "type": "key",
        "chord": "alt+="
      },
      "hold": {
        "type": "none"
      }
    }
  }
]
)");
  EXPECT_EQ(load_library(profiles), entries);

  // Saving an empty list overwrites the file with an empty array rather than removing it.
  ASSERT_TRUE(save_library(profiles, {}).has_value());
  EXPECT_EQ(folder.read("profiles/library.json"), "[]\n");
}

TEST(UserLibrary, ReportsTheReadersOrTheSystemsWords) {
  ScratchDir folder;
  folder.write("library.json", "[{\"name\": \"A\"}]");
  EXPECT_EQ(load_library(folder.path()).error().render(), "missing field `group` at line 1 column 14");

  ScratchDir other;
  // A folder named library.json makes both load and save fail; load gives only the system's words,
  // while save prefixes the action and path.
  std::filesystem::create_directory(other.path() / "library.json");
  EXPECT_EQ(load_library(other.path()).error().render(), test::folder_in_the_way_words());
  EXPECT_EQ(save_library(other.path(), {}).error().render(),
            "writing " + (other.path() / "library.json").string() + ": " + test::folder_in_the_way_words());

  other.write("plain-file", "x");
  // A folder cannot be created under a plain file, so save fails at the creating step; save
  // therefore makes a missing profiles folder itself, as the test above relies on.
  const auto under_file = other.path() / "plain-file" / "profiles";
  EXPECT_EQ(save_library(under_file, {}).error().render(), "creating " + under_file.string() + ": Not a directory");
}

}  // namespace
}  // namespace korrimand
