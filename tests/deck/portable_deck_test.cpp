/*
 * Exercises the portable deck format through the profiles folder. A profile saved with
 * save_profiles is exported by export_deck into one JSON deck file holding the schema version, the
 * profile, its pictures as base64 under "icons" and the packages it requires. import_deck unpacks
 * such a file into a folder. The PortableDeck fixture keeps one scratch folder holding both the
 * profiles folder and work.deck, and its helpers call the two functions with fixed arguments.
 * Refusal cases check the rendered message and also that the target folder is left exactly as it
 * was. packages_used and is_plain_relative_path are also checked directly.
 */
#include "deck/portable_deck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "picture/image.h"
#include "picture/test_pictures.h"
#include "profile/base64.h"
#include "profile/profile_json.h"
#include "profile/profiles_folder.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Parses profile JSON and records a non-fatal failure with the rendered parse error when parsing
// fails, then returns a default Profile so the test keeps running. The ternary keeps error() from
// being called on a success value.
Profile profile_from(std::string_view text) {
  auto profile = profile_from_json(text);
  EXPECT_TRUE(profile) << (profile ? "" : profile.error().render());
  return profile ? *profile : Profile{};
}

// A small real PNG; `seed` makes each one different.
std::string png_bytes(int seed = 0) { return encode_png(test::gradient_image(2 + seed, 2)).value(); }

// Lists every entry below folder, directories included, as paths relative to it with forward
// slashes. The list is sorted so ElementsAre does not depend on iteration order; a folder holding
// icons/logo.png yields "icons" then "icons/logo.png". recursive_directory_iterator throws if
// folder does not exist.
std::vector<std::string> files_under(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files.push_back(fs::relative(entry.path(), folder).generic_string());
  }
  std::ranges::sort(files);
  return files;
}

TEST(PackagesUsed, FindsExtensionsWhereverAPressReachesThemAndWidgetFaces) {
  const auto profile = profile_from(R"({"name": "p", "pages": [[
    {"label": "A", "hold": {"type": "toggle", "state": "toggle.a",
                            "on": {"type": "extension", "action": "com.example.lights.on"}},
     "live": {"widget": "com.example.weather.temperature"}},
    {"tap": {"type": "sequence", "steps": [{"type": "key", "chord": "a"},
                                           {"type": "extension", "action": "org.tools.build.run"}]}},
    {"when": [{"cond": {"type": "app_is", "app": "x.exe"},
               "tap": {"type": "extension", "action": "com.example.lights.off"}}]},
    {"tap": {"type": "extension", "action": "nodot"}}
  ]]})");
  EXPECT_THAT(packages_used(profile),
              ::testing::ElementsAre("com.example.lights", "com.example.weather", "org.tools.build"));
}

// Either slash is a separator, so backslash paths are judged by the same rules. Rejected are empty
// paths, absolute and UNC roots, drive letters with or without a slash, any . or .. component,
// empty components from doubled or trailing separators, and an embedded NUL. Two dots inside a
// name, as in a..b, are allowed.
TEST(PlainRelativePath, AcceptsOnlyOrdinaryComponents) {
  struct Case {
    std::string_view path;
    bool plain;
  };
  // The NUL case needs an explicit length of 3, because a plain literal would stop at the zero
  // byte.
  const std::vector<Case> cases{
      {"logo.png", true},        {"icons/logo.png", true},  {"icons\\logo.png", true},   {"a..b/c.d.png", true},
      {"", false},               {"/etc/x", false},         {"\\\\server\\x.png", false}, {"C:/x.png", false},
      {"c:x.png", false},        {"../x.png", false},       {"icons/../../x.png", false}, {"icons\\..\\x.png", false},
      {"./x.png", false},        {"icons/./x.png", false},  {"icons//x.png", false},      {"icons/", false},
      {std::string_view("a\0b", 3), false},
  };
  // Streaming the path into the message names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(is_plain_relative_path(c.path), c.plain) << c.path;
}

// Each test gets a fresh scratch folder. profiles and deck are only paths inside it, created on
// demand, so a test can assert that the profiles folder was never made.
class PortableDeck : public ::testing::Test {
 protected:
  ScratchDir scratch;
  fs::path profiles = scratch.path() / "profiles";
  fs::path deck = scratch.path() / "work.deck";

  // An ASSERT inside a void helper returns only from the helper, so the calling test runs on after
  // a failed save.
  void save(std::string_view profile_text) { ASSERT_TRUE(save_profiles(profiles, {profile_from(profile_text)})); }
  // Always exports the profile named work into work.deck. installed supplies the versions to
  // record for used packages.
  Status export_work(bool force = false, std::span<const InstalledPackage> installed = {}) {
    return export_deck(profiles, installed, "work", deck, force);
  }
  // folder is the destination of the import and need not exist beforehand.
  Status import_into(const fs::path& folder, bool force = false) { return import_deck(folder, {}, deck, force); }
  // dump(2) writes indented JSON, so the deck text spans several lines.
  void write_deck(const nlohmann::ordered_json& json) { scratch.write("work.deck", json.dump(2)); }
  // A minimal valid deck: schema 1 and a profile with one page holding one tile labelled A. The
  // nesting builds pages as an array of pages, each an array of tile objects.
  nlohmann::ordered_json plain_deck(std::string_view name = "work") {
    return {{"schemaVersion", 1},
            {"profile", {{"name", name}, {"pages", {{{{"label", "A"}}}}}}}};
  }
};

// ordered_json keeps keys in file order. This lets the test check that schemaVersion comes first
// and profile second, with no icons or requires key when neither is needed.
TEST_F(PortableDeck, WithoutPicturesOrPackagesWritesOnlyTheSchemaAndTheProfile) {
  save(R"({"name": "work", "pages": [[{"label": "A"}]]})");
  ASSERT_TRUE(export_work());
  const auto json = nlohmann::ordered_json::parse(scratch.read("work.deck"));
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_THAT(keys, ::testing::ElementsAre("schemaVersion", "profile"));
  EXPECT_EQ(json["schemaVersion"], 1);
}

// A refused export must leave the old file's bytes untouched; only force overwrites them.
TEST_F(PortableDeck, ReplacesAnExistingFileOnlyWhenForced) {
  save(R"({"name": "work", "pages": [[{"label": "A"}]]})");
  scratch.write("work.deck", "old");
  const auto refused = export_work();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().render(), fmt::format("{} exists. Re-run with --force to replace it.", deck.string()));
  EXPECT_EQ(scratch.read("work.deck"), "old");
  ASSERT_TRUE(export_work(true));
  EXPECT_NE(scratch.read("work.deck"), "old");
}

// Each hostile path is saved as a tile icon, and the export must fail before the deck file is
// created.
TEST_F(PortableDeck, RefusesToExportPicturesOutsideTheProfilesFolder) {
  for (const std::string picture : {"/etc/passwd", "../secret.png", "C:\\x.png"}) {
    SCOPED_TRACE(picture);
    nlohmann::json profile{{"name", "work"}, {"pages", {{{{"label", "A"}, {"icon", picture}}}}}};
    save(profile.dump());
    const auto status = export_work();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().render(), fmt::format("{} is not a path inside the profiles folder", picture));
    EXPECT_FALSE(fs::exists(deck));
  }
}

// Profile names match exactly, so Work does not find work. In the second call the profile is found
// but its screen image file is absent, and the message gives the full path under the profiles
// folder before the underlying error text.
TEST_F(PortableDeck, NamesTheUnknownProfileAndTheMissingPicture) {
  save(R"({"name": "work", "screen": {"image": "back/missing.png"}, "pages": [[{"label": "A"}]]})");
  const auto unknown = export_deck(profiles, {}, "Work", deck, false);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().render(), "no profile called Work; try: korrimand deck list");

  const auto missing = export_work();
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().render(),
              ::testing::StartsWith(fmt::format("reading {} for the tile that draws it: ",
                                                (profiles / "back/missing.png").string())));
}

// Only lights is installed, so only its entry carries a version. Weather is used but not
// installed, so its entry has an id and no version key.
TEST_F(PortableDeck, ClaimsTheInstalledVersionOfEachPackageItUses) {
  save(R"({"name": "work", "pages": [[
    {"tap": {"type": "extension", "action": "com.example.lights.on"}},
    {"tap": {"type": "extension", "action": "com.example.weather.refresh"}}]]})");
  const std::vector<InstalledPackage> installed{{"com.example.lights", "1.2.0", false}};
  ASSERT_TRUE(export_work(false, installed));
  const auto json = nlohmann::json::parse(scratch.read("work.deck"));
  EXPECT_EQ(json["requires"], nlohmann::json::parse(R"([{"id": "com.example.lights", "version": "1.2.0"},
                                                        {"id": "com.example.weather"}])"));
}

// Exports, then imports into a different folder. logo.png is used by two tiles but arrives once.
// The imported profile file must equal the saved one byte for byte, and nothing appears besides
// the pictures, their folder and the profile.
TEST_F(PortableDeck, CarriesTheProfileAndEveryPictureByteForByte) {
  const std::string logo = png_bytes(1);
  const std::string night = png_bytes(2);
  scratch.write("profiles/icons/logo.png", logo);
  scratch.write("profiles/night.png", night);
  save(R"({"name": "work", "screen": {"image": "night.png", "tint": 20}, "pages": [[
    {"label": "A", "icon": "icons/logo.png"}, {"label": "B", "icon": "icons/logo.png"}]]})");
  ASSERT_TRUE(export_work());

  const fs::path other = scratch.path() / "other";
  ASSERT_TRUE(import_into(other));
  EXPECT_EQ(scratch.read("other/work.json"), scratch.read("profiles/work.json"));
  EXPECT_EQ(scratch.read("other/icons/logo.png"), logo);
  EXPECT_EQ(scratch.read("other/night.png"), night);
  EXPECT_THAT(files_under(other), ::testing::ElementsAre("icons", "icons/logo.png", "night.png", "work.json"));
}

// Each bad deck is imported into a profiles folder that does not exist yet, and a refusal must not
// create it. A name with a slash or a dot is refused, and an all-blank name fails once trimmed.
// The final import shows that letters, digits, underscore, space and hyphen are accepted.
TEST_F(PortableDeck, ChecksTheSchemaTheNameAndThePages) {
  struct Case {
    const char* what;
    nlohmann::ordered_json deck;
    std::string message;
  };
  auto with = [&](const char* key, nlohmann::ordered_json value) {
    auto json = plain_deck();
    json[key] = std::move(value);
    return json;
  };
  auto named = [&](std::string name) {
    auto json = plain_deck();
    json["profile"]["name"] = std::move(name);
    return json;
  };
  auto pageless = plain_deck();
  pageless["profile"]["pages"] = nlohmann::json::array();
  // Schema 2 is newer than the single version this build reads and gets the update hint. Schema 0
  // is older and gets the predates hint.
  const std::vector<Case> cases{
      {"newer", with("schemaVersion", 2),
       "deck schema 2 - this build reads schema 1. It was written by a newer Korrimand; update this one."},
      {"older", with("schemaVersion", 0), "deck schema 0 - this build reads schema 1. It predates this format."},
      {"slash", named("work/home"), "deck name work/home is not a plain name"},
      {"dot", named("work.v2"), "deck name work.v2 is not a plain name"},
      {"blank", named("   "), "deck name     is not a plain name"},
      {"no pages", pageless, "deck work has no pages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_deck(c.deck);
    const auto status = import_into(profiles);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().render(), c.message);
    EXPECT_FALSE(fs::exists(profiles));
  }
  write_deck(named("Work_2 x-y"));
  EXPECT_TRUE(import_into(profiles));
  EXPECT_TRUE(fs::exists(profiles / "Work_2 x-y.json"));
}

// A hostile picture key must be refused before any picture is written: neither the profiles folder
// nor an escaped x.png beside it may appear.
TEST_F(PortableDeck, RefusesPicturesOutsideTheFolderBeforeWritingAnything) {
  for (const std::string path : {"../x.png", "/etc/x", "icons/../../x.png", "C:\\Windows\\x.png"}) {
    SCOPED_TRACE(path);
    auto json = plain_deck();
    // Paths sort before and after the hostile one, so the check cannot depend on the order.
    json["icons"] = {{"0.png", base64_encode(png_bytes(0))}, {path, base64_encode(png_bytes(1))},
                     {"z.png", base64_encode(png_bytes(2))}};
    write_deck(json);
    const auto status = import_into(profiles);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().render(), fmt::format("{} is not a path inside the profiles folder", path));
    EXPECT_FALSE(fs::exists(profiles));
    EXPECT_FALSE(fs::exists(scratch.path() / "x.png"));
  }
}

// Whitespace inside base64 is skipped on import. The inserts add CR LF at 8, a newline at 4 and a
// space at 16, each counted in the already modified string. In the second deck the bad character
// is reported with its picture key. The fresh folder must not be created even though b.png is
// valid.
TEST_F(PortableDeck, ReadsBase64BrokenAcrossLinesAndNamesABadCharacter) {
  auto json = plain_deck();
  std::string broken = base64_encode(png_bytes());
  broken.insert(8, "\r\n").insert(4, "\n").insert(16, " ");
  json["icons"] = {{"a.png", broken}};
  write_deck(json);
  ASSERT_TRUE(import_into(profiles));
  EXPECT_EQ(scratch.read("profiles/a.png"), png_bytes());

  json["icons"] = {{"a.png", "aGVs*bG8="}, {"b.png", "Yg=="}};
  write_deck(json);
  const auto status = import_into(scratch.path() / "fresh");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().render(), "the picture for a.png: * is not base64");
  EXPECT_FALSE(fs::exists(scratch.path() / "fresh"));
}

// An existing work.json blocks the import, so even the picture a.png is not written and
// files_under sees only the original file. With force, both the picture and the replaced profile
// land. The profile is compared after parsing rather than as text.
TEST_F(PortableDeck, KeepsAnExistingProfileUnlessForced) {
  scratch.write("profiles/work.json", "mine");
  auto json = plain_deck();
  json["icons"] = {{"a.png", base64_encode(png_bytes())}};
  write_deck(json);
  const auto refused = import_into(profiles);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().render(),
            fmt::format("{} already has a profile called work. Re-run with --force to replace it.", profiles.string()));
  EXPECT_THAT(files_under(profiles), ::testing::ElementsAre("work.json"));

  ASSERT_TRUE(import_into(profiles, true));
  EXPECT_EQ(scratch.read("profiles/a.png"), png_bytes());
  EXPECT_EQ(profile_from(scratch.read("profiles/work.json")), profile_from(R"({"name": "work", "pages": [[{"label": "A"}]]})"));
}

// A picture entry may only add a picture: never replace a profile, the library or a settings file,
// and never write bytes that do not decode. A refused deck leaves every file as it was.
TEST_F(PortableDeck, PictureEntriesMustBePictures) {
  // An existing profile that a picture entry named chrome.json would overwrite.
  scratch.write("profiles/chrome.json", "the chrome profile");
  const struct {
    std::string path;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"chrome.json", png_bytes(), "chrome.json is not a picture (png, jpg, jpeg, gif, bmp or ico)"},
      {"library.json", png_bytes(), "library.json is not a picture (png, jpg, jpeg, gif, bmp or ico)"},
      {"deck-usage.txt", png_bytes(), "deck-usage.txt is not a picture (png, jpg, jpeg, gif, bmp or ico)"},
      {"icons/logo", png_bytes(), "icons/logo is not a picture (png, jpg, jpeg, gif, bmp or ico)"},
      {"fake.png", "not a picture", "the picture for fake.png: unknown image type"},
  };
  // Force is on, so only the picture rules can refuse. Each bad entry follows a valid a.png, which
  // must not be written either.
  for (const auto& [path, bytes, message] : cases) {
    SCOPED_TRACE(path);
    auto json = plain_deck("other");
    json["icons"] = {{"a.png", base64_encode(png_bytes())}, {path, base64_encode(bytes)}};
    write_deck(json);
    const auto status = import_into(profiles, true);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().render(), message);
    EXPECT_THAT(files_under(profiles), ::testing::ElementsAre("chrome.json"));
    EXPECT_EQ(scratch.read("profiles/chrome.json"), "the chrome profile");
  }
  auto json = plain_deck("other");
  json["icons"] = {{"Logo.PNG", base64_encode(png_bytes())}};  // the case of the extension does not matter
  write_deck(json);
  EXPECT_TRUE(import_into(profiles));
}

// A name with spaces around it is the trimmed name everywhere: it meets the existing profile and
// is saved as that profile, not as a second file beside it.
TEST_F(PortableDeck, ANameWithSpacesAroundItIsTheTrimmedName) {
  save(R"({"name": "work", "pages": [[{"label": "OLD"}]]})");
  write_deck(plain_deck("  work  "));
  const auto refused = import_into(profiles);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().render(),
            fmt::format("{} already has a profile called work. Re-run with --force to replace it.", profiles.string()));
  // With force, work.json is replaced in place, and files_under shows that no second file was
  // created from the untrimmed name.
  ASSERT_TRUE(import_into(profiles, true));
  EXPECT_THAT(files_under(profiles), ::testing::ElementsAre("work.json"));
  EXPECT_EQ(profile_from(scratch.read("profiles/work.json")).name, "work");
}

TEST_F(PortableDeck, NamesTheFolderOrFileItCouldNotWrite) {
  auto json = plain_deck();
  json["icons"] = {{"icons/a.png", base64_encode(png_bytes())}};
  write_deck(json);
  scratch.write("profiles/icons", "a file where the folder should be");
  const auto blocked_folder = import_into(profiles);
  ASSERT_FALSE(blocked_folder);
  EXPECT_THAT(blocked_folder.error().render(),
              ::testing::StartsWith(fmt::format("creating {}: ", (profiles / "icons").string())));

  json["icons"] = {{"b.png", base64_encode(png_bytes())}};
  write_deck(json);
  scratch.write("profiles/b.png/inside", "a folder where the picture should be");
  const auto blocked_file = import_into(profiles);
  ASSERT_FALSE(blocked_file);
  EXPECT_THAT(blocked_file.error().render(),
              ::testing::StartsWith(fmt::format("writing {}: ", (profiles / "b.png").string())));
  EXPECT_FALSE(fs::exists(profiles / "work.json")) << "the profile is written after every picture";
}

// With no work.deck at all, the read error names the deck path. A JSON object with no profile
// field is reported as not a deck, and the message names the missing field.
TEST_F(PortableDeck, SaysWhichFileIsNotADeck) {
  const auto unreadable = import_into(profiles);
  ASSERT_FALSE(unreadable);
  EXPECT_THAT(unreadable.error().render(), ::testing::StartsWith(fmt::format("reading {}: ", deck.string())));

  scratch.write("work.deck", R"({"schemaVersion": 1})");
  const auto not_deck = import_into(profiles);
  ASSERT_FALSE(not_deck);
  EXPECT_THAT(not_deck.error().render(),
              ::testing::StartsWith(fmt::format("{} is not a Korrimand deck: missing field `profile`", deck.string())));
}

}  // namespace
}  // namespace korrimand
