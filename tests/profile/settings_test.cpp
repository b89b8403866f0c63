/*
 * Tests device settings: a grid of cols and rows that must be one of the ladder's pairs, and a
 * status bar of four readings. They are read from device.json with fallbacks and written back as
 * indented JSON. The reading names and labels are checked as well. settings_from_json never fails;
 * it returns defaults for the grid and each bar slot it cannot use. Saving reports errors with the
 * path, while loading falls back to defaults.
 */
#include "profile/settings.h"

#include <gtest/gtest.h>

#include "base/json_document.h"
#include "platform/files.h"
#include "support/os_words.h"
#include "support/scratch_dir.h"
#include "support/whole_file.h"

namespace korrimand {
namespace {

using test::ScratchDir;

// Shorthand for a Settings with only the grid and bar set.
Settings settings(GridRaw grid, StatusBar bar) {
  return Settings{.grid = grid, .bar = bar};
}

// A valid grid and a four-item bar are taken as they are. An off-ladder grid such as 5x3 discards
// the whole text, bar included. The bar is filled slot by slot: ["gpu"] keeps the default's later
// slots. "fan" falls back to the default for its slot. A fifth entry is dropped. An empty bar
// gives default_bar. The unknown "theme" key is ignored. A missing rows field, a non-string entry,
// a duplicate key, a negative value, null, a non-object, trailing text, broken JSON or empty text
// all give the defaults.
TEST(SettingsFromJson, FallsBackCornerByCornerOrWhole) {
  using enum Reading;
  const Settings defaults{};
  const std::pair<const char*, Settings> cases[] = {
      {R"({"grid": {"cols": 2, "rows": 1}, "bar": ["gpu", "temp", "battery", "uptime"]})",
       settings({2, 1}, {gpu, temp, battery, uptime})},
      {R"({"grid": {"cols": 5, "rows": 3}, "bar": ["gpu"]})", defaults},
      {R"({"bar": ["gpu"]})", settings({4, 3}, {gpu, ram, down, up})},
      {R"({"bar": ["gpu", "fan", "temp", "uptime", "cpu"]})", settings({4, 3}, {gpu, ram, temp, uptime})},
      {R"({"grid": {"cols": 3, "rows": 2}})", settings({3, 2}, default_bar)},
      {R"({"grid": {"cols": 3, "rows": 2}, "theme": "dark", "bar": []})", settings({3, 2}, default_bar)},
      {R"({"grid": {"cols": 3}})", defaults},
      {R"({"grid": {"cols": 3, "rows": 2}, "bar": ["gpu", 7]})", defaults},
      {R"({"grid": {"cols": 3, "rows": 2}, "grid": {"cols": 3, "rows": 2}})", defaults},
      {R"({"grid": {"cols": -4, "rows": 3}})", defaults},
      {R"({"grid": null})", defaults},
      {R"([])", defaults},
      {R"({"grid": {"cols": 3, "rows": 2}} x)", defaults},
      {"{", defaults},
      {"", defaults},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(settings_from_json(text), expected) << text;
}

// read_grid is the strict reader. It returns each error that the lenient reader turns into
// defaults: a pair off the ladder, including 0x0, or a missing field with its position.
TEST(ReadGrid, ReportsOffLadderPairsAndMissingKeys) {
  const auto grid = [](const char* text) { return read_grid(*parse_json(text)); };
  EXPECT_EQ(grid(R"({"cols": 4, "rows": 2})"), (GridRaw{4, 2}));
  EXPECT_EQ(grid(R"({"cols": 5, "rows": 3})").error().render(), "grid 5x3 is not on the ladder");
  EXPECT_EQ(grid(R"({"cols": 0, "rows": 0})").error().render(), "grid 0x0 is not on the ladder");
  EXPECT_EQ(grid(R"({"cols": 4})").error().render(), "missing field `rows` at line 1 column 11");
}

// all_readings has a fixed order, with disk_used at index 4. Labels are words for people and
// differ from the names. Names match only exactly, so "CPU" finds nothing.
TEST(ReadingNames, ListTheTenReadingsWithTheirLabels) {
  EXPECT_EQ(reading_name(all_readings[4]), "disk_used");
  EXPECT_EQ(reading_label(Reading::ram), "memory");
  EXPECT_EQ(reading_label(Reading::disk_busy), "disk activity");
  EXPECT_EQ(reading_label(Reading::temp), "temperature");
  for (const Reading reading : all_readings) EXPECT_EQ(reading_from_name(reading_name(reading)), reading);
  EXPECT_EQ(reading_from_name("CPU"), std::nullopt);
}

// With no device.json, loading gives the defaults. Saving creates the nested folders and writes
// two-space indented JSON with a trailing newline, and loading that back gives the chosen
// settings.
TEST(DeviceSettingsFile, MissingMeansDefaultsAndSavedLoadsBack) {
  ScratchDir folder;
  EXPECT_EQ(load_settings(folder.path()), Settings{});

  const auto data = folder.path() / "new" / "data";
  const Settings chosen = settings({3, 2}, {Reading::gpu, Reading::temp, Reading::cpu, Reading::uptime});
  ASSERT_TRUE(save_settings(data, chosen).has_value());
  EXPECT_EQ(platform::read_file(data / "device.json", test::whole_file), R"({
  "grid": {
    "cols": 3,
    "rows": 2
  },
  "bar": [
    "gpu",
    "temp",
    "cpu",
    "uptime"
  ]
}
)");
  EXPECT_EQ(load_settings(data), chosen);
}

// Save errors name the step and the path: "creating" under a plain file, "writing" when a folder
// holds the file's name. A device.json that cannot be read loads as the defaults, not as an error.
TEST(DeviceSettingsFile, SavingNamesWhatFailed) {
  ScratchDir folder;
  folder.write("plain-file", "x");
  const auto under_file = folder.path() / "plain-file" / "data";
  EXPECT_EQ(save_settings(under_file, Settings{}).error().render(),
            "creating " + under_file.string() + ": Not a directory");

  std::filesystem::create_directory(folder.path() / "device.json");
  EXPECT_EQ(save_settings(folder.path(), Settings{}).error().render(),
            "writing " + (folder.path() / "device.json").string() + ": " + test::folder_in_the_way_words());
  EXPECT_EQ(load_settings(folder.path()), Settings{});  // unreadable is the defaults too
}

}  // namespace
}  // namespace korrimand
