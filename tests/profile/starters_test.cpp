/*
 * Tests the built-in starter profiles, which are carried as JSON text, and the sample backdrop
 * PNG. It also tests three verbs that write them out. Provisioning writes the starters only into a
 * folder without profiles. Restoring writes the backdrop only when it is missing. Initialising
 * keeps edited starter files unless forced. Each case uses a fresh ScratchDir and checks exact
 * file contents and return values.
 */
#include "profile/starters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// The starters come as default, chrome, code and outlook in that order. Each text parses as JSON,
// and its "name" field equals the starter's name, which later tests use as the file stem.
TEST(StarterProfiles, AreTheFourInOrderEachNamedAsItsFile) {
  const auto starters = starter_profiles();
  const std::array<std::string_view, 4> names{"default", "chrome", "code", "outlook"};
  for (std::size_t i = 0; i < starters.size(); ++i) {
    EXPECT_EQ(starters[i].name, names[i]);
    const auto json = nlohmann::json::parse(starters[i].text);
    EXPECT_EQ(json.at("name"), names[i]);
  }
}

// The default profile's link tile sits at page 1, index 8, and its tap opens an https address. No
// starter text contains an '@'.
TEST(StarterProfiles, LinkTileOpensTheProductSiteSetAtBuildTime) {
  const auto json = nlohmann::json::parse(starter_profiles()[0].text);
  const auto& link = json.at("pages").at(1).at(8);
  EXPECT_EQ(link.at("label"), "KORRIMAND");
  EXPECT_EQ(link.at("tap").at("type"), "url");
  EXPECT_TRUE(link.at("tap").at("url").get<std::string>().starts_with("https://"));
  for (const auto& starter : starter_profiles()) EXPECT_EQ(starter.text.find('@'), std::string_view::npos);
}

// Reads four bytes at the given offset as a big-endian 32-bit number. The cast to unsigned char
// stops bytes of 0x80 and above from sign-extending. For example, 00 00 01 40 gives 320.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// This follows the PNG layout: an 8-byte signature, a 4-byte chunk length, "IHDR" at 12, width at
// 16, height at 20, bit depth at 24 and colour type at 25. More than 33 bytes is enough for the
// signature plus the 25-byte IHDR chunk (4 length, 4 type, 13 data, 4 CRC).
TEST(SampleBackdrop, IsA320By240RgbPng) {
  const std::string_view png = sample_backdrop();
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(big_endian(png, 16), 320u);
  EXPECT_EQ(big_endian(png, 20), 240u);
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_EQ(png[25], 2) << "colour type RGB";
}

// Provisioning writes all four starters and returns 4 only when the folder holds no profile file;
// a missing folder is created. The backdrop, other files, a ".JSON" extension and a bare ".json"
// do not count as profiles. One real profile, or even a folder named odd.json, makes it return 0
// and write nothing.
TEST(ProvisionStarterProfiles, WritesTheCarriedTextsIntoAFolderWithoutProfiles) {
  struct Case {
    const char* what;
    std::vector<std::string> present;
    int written;
  };
  const std::vector<Case> cases{
      {"missing folder", {}, 4},
      {"only the sample and other files", {"vever_bg.png", "notes.txt", "icons/a.png"}, 4},
      {"an upper-case extension is not a profile", {"work.JSON"}, 4},
      {"a name that only starts with a dot", {".json"}, 4},
      {"one profile", {"mine.json"}, 0},
      {"a folder named like a profile", {"odd.json/inside.txt"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const auto profiles = scratch.path() / "data" / "profiles";
    for (const auto& file : c.present) scratch.write(fs::path("data/profiles") / file, "x");
    EXPECT_EQ(provision_starter_profiles(profiles), c.written);
    for (const auto& starter : starter_profiles()) {
      const auto file = fmt::format("data/profiles/{}.json", starter.name);
      EXPECT_EQ(fs::exists(scratch.path() / file), c.written > 0);
      if (c.written > 0) {
        EXPECT_EQ(scratch.read(file), starter.text);
      }
    }
  }
}

// When vever_bg.png is missing, the call writes the sample bytes and returns true. When any file
// is already there, it returns false and leaves the user's content alone.
TEST(RestoreSampleBackdrop, WritesOnlyWhenMissing) {
  ScratchDir scratch;
  const auto profiles = scratch.path() / "profiles";
  EXPECT_TRUE(restore_sample_backdrop(profiles));
  EXPECT_EQ(scratch.read("profiles/vever_bg.png"), sample_backdrop());

  scratch.write("profiles/vever_bg.png", "the user's own picture");
  EXPECT_FALSE(restore_sample_backdrop(profiles));
  EXPECT_EQ(scratch.read("profiles/vever_bg.png"), "the user's own picture");
}

// Without force, each starter file already present keeps its edited text and each missing one is
// written. With force, all four are replaced. Every case reports success.
TEST(InitStarterProfiles, KeepsExistingFilesUnlessForced) {
  struct Case {
    const char* what;
    std::vector<std::string> present;
    bool force;
  };
  const std::vector<Case> cases{
      {"empty", {}, false},
      {"only chrome", {"chrome"}, false},
      {"all four", {"default", "chrome", "code", "outlook"}, false},
      {"all four, forced", {"default", "chrome", "code", "outlook"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    for (const auto& name : c.present) scratch.write(fmt::format("profiles/{}.json", name), "edited");
    ASSERT_TRUE(init_starter_profiles(scratch.path() / "profiles", c.force));
    for (const auto& starter : starter_profiles()) {
      const bool kept = !c.force && std::ranges::find(c.present, starter.name) != c.present.end();
      EXPECT_EQ(scratch.read(fmt::format("profiles/{}.json", starter.name)), kept ? "edited" : starter.text)
          << starter.name;
    }
  }
}

// The starters are written in order. code.json is blocked by a folder with a file inside, so the
// error names code.json. chrome.json, written before it, holds the starter text, and outlook.json,
// after it, is never written.
TEST(InitStarterProfiles, ReportsTheFileItCouldNotWrite) {
  ScratchDir scratch;
  // A folder where the file should go cannot be replaced by a file.
  scratch.write("profiles/code.json/blocker", "");
  const auto status = init_starter_profiles(scratch.path() / "profiles", true);
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().render().starts_with(
      fmt::format("writing {}: ", (scratch.path() / "profiles" / "code.json").string())))
      << status.error().render();
  EXPECT_EQ(scratch.read("profiles/chrome.json"), starter_profiles()[1].text) << "written before the failure";
  EXPECT_FALSE(fs::exists(scratch.path() / "profiles" / "outlook.json")) << "the verb stops at the failure";
}

}  // namespace
}  // namespace korrimand
