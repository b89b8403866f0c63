// The whole road from a profile to the panel, with real processes: `korrimand init` and `korrimand
// sync` against korrimand-virtual-deck, then the deck's screenshot compared pixel for pixel with a
// golden picture. KORRIMAND_UPDATE_GOLDEN=1 rewrites the pictures.

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "picture/image.h"
#include "support/built_paths.h"
#include "support/process.h"
#include "vdeck/process_fixture.h"
#include "support/whole_file.h"

namespace korrimand::vdeck {
namespace {

namespace fs = std::filesystem;

const fs::path golden_dir = fs::path(test::built::test_data) / "vdeck" / "golden";

Result<Image> load_png(const fs::path& path) {
  auto bytes = platform::read_file(path, test::whole_file);
  if (!bytes) return std::unexpected(bytes.error());
  return decode_image(*bytes);
}

std::string joined(const test::ProcessResult& run) { return run.out + run.err; }

class SyncedScreen : public VirtualDeckProcess {
 protected:
  fs::path appdata() const { return scratch.path() / "appdata"; }
  fs::path profiles() const { return appdata() / "Korrimand" / "profiles"; }

  // The companion as a user runs it, on the test's data folder and runtime folder; without an X
  // display, so chords go to the deck as written.
  test::ProcessResult korrimand(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {test::built::program};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ProcessOptions options;
    options.env = {{"APPDATA", appdata().string()}, {"XDG_RUNTIME_DIR", runtime.path().string()}, {"DISPLAY", ""}};
    return test::run_process(argv, options);
  }

  nlohmann::json state() {
    const auto answer = ctl({"state"});
    EXPECT_EQ(answer.exit_code, 0) << answer.output;
    return nlohmann::json::parse(answer.output, nullptr, false);
  }

  // Takes the deck's screenshot and compares it with the golden picture, or writes the golden
  // picture when KORRIMAND_UPDATE_GOLDEN is set.
  void check_screen(const std::string& picture) {
    const fs::path shot = scratch.path() / (picture + ".png");
    const auto answer = ctl({"screenshot", shot.string()});
    ASSERT_EQ(answer.exit_code, 0) << answer.output;
    const fs::path golden = golden_dir / (picture + ".png");
    if (std::getenv("KORRIMAND_UPDATE_GOLDEN") != nullptr) {
      fs::create_directories(golden_dir);
      fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
      return;
    }
    const auto actual = load_png(shot);
    ASSERT_TRUE(actual.has_value()) << actual.error().render();
    const auto expected = load_png(golden);
    ASSERT_TRUE(expected.has_value()) << golden << ": " << expected.error().render();
    ASSERT_EQ(actual->width, expected->width);
    ASSERT_EQ(actual->height, expected->height);
    if (actual->rgba == expected->rgba) return;
    int differing = 0;
    for (std::size_t at = 0; at < actual->rgba.size(); at += 4) {
      differing += !std::equal(actual->rgba.begin() + static_cast<std::ptrdiff_t>(at),
                               actual->rgba.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               expected->rgba.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const fs::path kept = fs::path(::testing::TempDir()) / (picture + ".actual.png");
    fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << picture << ": " << differing << " pixels differ from " << golden << "; the deck showed " << kept;
  }
};


TEST_F(SyncedScreen, DefaultStarterProfileAfterASync) {
  start();
  const auto init = korrimand({"init"});
  ASSERT_EQ(init.exit_code, 0) << joined(init);
  // The default profile alone: it is what the deck shows first either way, and the sync is shorter.
  for (const char* other : {"chrome.json", "code.json", "outlook.json"}) {
    ASSERT_TRUE(fs::remove(profiles() / other)) << other;
  }
  const auto sync = korrimand({"sync"});
  ASSERT_EQ(sync.exit_code, 0) << joined(sync) << deck_output();
  EXPECT_NE(joined(sync).find("compiled: 276 bytes config, 24 icon(s), 14 PC-side action(s)"), std::string::npos)
      << joined(sync);

  auto shown = state();
  EXPECT_EQ(shown["config"]["profiles"], nlohmann::json::parse(R"([{"name": "default", "pages": 2}])"));
  EXPECT_EQ(shown["profile"], 0);
  EXPECT_EQ(shown["page"], 0);
  check_screen("default_page1");

  // "MORE >" turns to the second page, with its live tiles' placeholders and hold marks.
  ASSERT_EQ(ctl({"tap", "11"}).exit_code, 0);
  EXPECT_EQ(state()["page"], 1);
  check_screen("default_page2");
}

}  // namespace
}  // namespace korrimand::vdeck
