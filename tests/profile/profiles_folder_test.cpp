/*
 * Tests load_profiles and save_profiles over a real folder of JSON files, each test using a fresh
 * ScratchDir. Loading reads every file whose name ends exactly in lower-case ".json", except
 * library.json, and parses each one. It stops at the first failure and sorts the profiles it gets.
 * Saving checks each name, then writes each profile to a file named after it, in the order given.
 * Errors are compared by rendered text that names the path and the underlying reason.
 */
#include "profile/profiles_folder.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "profile/profile_json.h"
#include "support/built_paths.h"
#include "support/os_words.h"
#include "support/scratch_dir.h"
#include "support/whole_file.h"

namespace korrimand {
namespace {

using test::ScratchDir;

// Appends the first match entry after a slash, so profiles that share a name can still be told
// apart in order checks.
std::vector<std::string> names_of(const std::vector<Profile>& profiles) {
  std::vector<std::string> names;
  for (const Profile& profile : profiles)
    names.push_back(profile.name + (profile.match.empty() ? "" : "/" + profile.match[0]));
  return names;
}

// Builds a minimal profile text. extra is spliced just before "pages" and must carry its own
// trailing comma. Doubled braces are fmt escapes for literal ones.
std::string profile_text(std::string_view name, std::string_view extra = "") {
  return fmt::format(R"({{"name": "{}", {} "pages": []}})", name, extra);
}

// The sort is: "default" first, then the profile with a title rule, then the rest by name in byte
// order. That puts upper-case "Beta" before "alpha".
TEST(LoadProfiles, KeepsDefaultFirstThenTitleRulesThenNames) {
  ScratchDir folder;
  folder.write("a.json", profile_text("alpha"));
  folder.write("b.json", profile_text("zeta", R"("match_title": "Zoom",)"));
  folder.write("c.json", profile_text("default"));
  folder.write("d.json", profile_text("Beta"));
  const auto profiles = load_profiles(folder.path());
  ASSERT_TRUE(profiles.has_value()) << profiles.error().render();
  EXPECT_EQ(names_of(*profiles), (std::vector<std::string>{"default", "zeta", "Beta", "alpha"}));
}

// Both profiles are named "same" and have no title rule. a.json comes first although b.json was
// written first, so ties follow the file path.
TEST(LoadProfiles, EqualKeysKeepThePathOrder) {
  ScratchDir folder;
  folder.write("b.json", profile_text("same", R"("match": ["second.exe"],)"));
  folder.write("a.json", profile_text("same", R"("match": ["first.exe"],)"));
  const auto profiles = load_profiles(folder.path());
  ASSERT_TRUE(profiles.has_value());
  EXPECT_EQ(names_of(*profiles), (std::vector<std::string>{"same/first.exe", "same/second.exe"}));
}

// Only "x.json" is read. An upper-case extension, .txt, .json.bak and a file called just ".json"
// are skipped. Had any been read, its "{" or plain text would have failed the whole load.
TEST(LoadProfiles, ReadsOnlyTheExactLowerCaseExtension) {
  ScratchDir folder;
  folder.write("x.json", profile_text("x"));
  folder.write("upper.JSON", profile_text("upper"));
  folder.write("notes.txt", "not json at all");
  folder.write("x.json.bak", "{");
  folder.write(".json", "{");
  folder.write("library.json", "[]");  // the user's tile library lives here too
  const auto profiles = load_profiles(folder.path());
  ASSERT_TRUE(profiles.has_value()) << profiles.error().render();
  EXPECT_EQ(names_of(*profiles), std::vector<std::string>{"x"});
}

// An existing but empty folder is a success with no profiles, not an error.
TEST(LoadProfiles, AnEmptyFolderHasNoProfiles) {
  ScratchDir folder;
  const auto profiles = load_profiles(folder.path());
  ASSERT_TRUE(profiles.has_value());
  EXPECT_TRUE(profiles->empty());
}

// a.json parses, b.json has an unknown live kind, and c.json is broken too. The error names
// b.json, so files are taken in path order and the first bad one ends the load. a.json's profile
// is dropped rather than returned. The parser's line and column are kept in the message.
TEST(LoadProfiles, TheFirstBadFileFailsTheWholeLoadAndIsNamed) {
  ScratchDir folder;
  folder.write("a.json", profile_text("a"));
  folder.write("b.json", "{\"name\": \"b\", \"pages\": [[{\"live\": \"clock\"}]]}");
  folder.write("c.json", "{");
  const auto profiles = load_profiles(folder.path());
  ASSERT_FALSE(profiles.has_value());
  EXPECT_EQ(profiles.error().render(),
            "parsing " + (folder.path() / "b.json").string() +
                ": unknown variant `clock`, expected one of `media`, `timer`, `disk`, `meeting`, `oracle` at line 1 "
                "column 41");
}

// The bundled hand-written file shows the reported line and column point into multi-line text, not
// a flattened form.
TEST(LoadProfiles, PointsIntoAHandWrittenFile) {
  const std::filesystem::path folder = std::string(test::built::test_data) + "/profile/broken";
  EXPECT_EQ(load_profiles(folder).error().render(),
            "parsing " + (folder / "work.json").string() +
                ": unknown variant `clock`, expected one of `media`, `timer`, `disk`, `meeting`, `oracle` at line 7 "
                "column 23");
}

// A missing folder reports "reading profiles directory" with the system message. A folder named
// odd.json is taken for a profile file, and reading it fails with the platform's own words.
TEST(LoadProfiles, NamesTheFolderOrFileThatCannotBeRead) {
  ScratchDir folder;
  const auto missing = folder.path() / "nowhere";
  EXPECT_EQ(load_profiles(missing).error().render(),
            "reading profiles directory " + missing.string() + ": No such file or directory");

  std::filesystem::create_directory(folder.path() / "odd.json");
  EXPECT_EQ(load_profiles(folder.path()).error().render(),
            "reading " + (folder.path() / "odd.json").string() + ": " + test::folder_in_the_way_words());
}

// Saving creates the missing nested folders. Each file is profile_to_json's text plus a newline.
// Loading back gives the same list, in the same order here because "default" sorts first.
TEST(SaveProfiles, WritesEachProfileToItsNameAndLoadsBackTheSame) {
  ScratchDir folder;
  const auto target = folder.path() / "nested" / "profiles";
  const std::vector<Profile> profiles = {
      Profile{.name = "default", .pages = {{TileSpec{.label = "COPY"}}}},
      Profile{.name = "caf\u00e9", .match = {"code.exe"}, .pages = {}},
  };
  ASSERT_TRUE(save_profiles(target, profiles).has_value());
  EXPECT_EQ(platform::read_file(target / "default.json", test::whole_file), *profile_to_json(profiles[0]) + "\n");
  const auto loaded = load_profiles(target);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, profiles);
  // The library reads a char8_t literal as UTF-8 everywhere; a narrow one goes through Windows' ANSI
  // code page.
  EXPECT_EQ(profile_file(target, "caf\u00e9"), target / u8"caf\u00e9.json");
}

TEST(SaveProfiles, StopsAtTheFirstFailureAndKeepsWhatWasWritten) {
  ScratchDir folder;
  const std::vector<Profile> profiles = {Profile{.name = "first"}, Profile{.name = "bad\xff"}, Profile{.name = "last"}};
  const auto saved = save_profiles(folder.path(), profiles);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().render(), "serializing profile bad\xff: text is not valid UTF-8");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "first.json"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "last.json"));
}

// A target under a plain file fails while "creating" the folder. A folder sitting at the profile's
// file path fails while "writing" it.
TEST(SaveProfiles, NamesTheFolderOrFileThatCannotBeWritten) {
  ScratchDir folder;
  folder.write("plain-file", "x");
  const auto under_file = folder.path() / "plain-file" / "profiles";
  EXPECT_EQ(save_profiles(under_file, {Profile{.name = "a"}}).error().render(),
            "creating " + under_file.string() + ": Not a directory");

  std::filesystem::create_directory(folder.path() / "taken.json");
  EXPECT_EQ(save_profiles(folder.path(), {Profile{.name = "taken"}}).error().render(),
            "writing " + (folder.path() / "taken.json").string() + ": " + test::folder_in_the_way_words());
}

// A parent-directory step, a backslash, an empty name and an embedded NUL are all refused. The
// eight-byte string constructor keeps the NUL that a C string would cut off. The target folder is
// created, since is_empty needs it to exist, but no file lands in it and nothing escapes to the
// parent.
TEST(SaveProfiles, RefusesNamesThatWouldLeaveTheFolderOrHideTheFile) {
  ScratchDir folder;
  const auto inside = folder.path() / "profiles";
  for (const std::string& name : std::vector<std::string>{"../escaped", "a\\b", "", std::string("nul\0byte", 8)}) {
    const auto saved = save_profiles(inside, {Profile{.name = name}});
    ASSERT_FALSE(saved.has_value()) << name;
    EXPECT_EQ(saved.error().render(), "serializing profile " + name + ": its name is not a plain file name");
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "escaped.json"));
  EXPECT_TRUE(std::filesystem::is_empty(inside));
}

// "library" is refused in either case because its file would be library.json. The existing library
// keeps its "[]" content.
TEST(SaveProfiles, NeverReplacesTheTileLibrary) {
  ScratchDir folder;
  folder.write("library.json", "[]");
  for (const std::string name : {"library", "Library"}) {
    const auto saved = save_profiles(folder.path(), {Profile{.name = name}});
    ASSERT_FALSE(saved.has_value()) << name;
    EXPECT_EQ(saved.error().render(),
              "serializing profile " + name + ": its file would replace the tile library, library.json");
  }
  EXPECT_EQ(folder.read("library.json"), "[]");
}

}  // namespace
}  // namespace korrimand
