// `export` writes the card image that a sync would put on the deck, or nothing at all.

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "picture/image.h"
#include "support/built_paths.h"
#include "support/process.h"
#include "picture/test_pictures.h"
#include "vdeck/process_fixture.h"

namespace korrimand {
namespace {

using test::ProcessOptions;
using test::run_process;
using test::slurp;
using test::spit;
using test::without_stamps;

// Maps each regular file's path, relative to root, to its full contents. Because std::map orders
// its keys, two trees compare equal only when the same names hold the same bytes, whatever order
// the directory walk visits them in.
std::map<std::string, std::string> files_under(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[std::filesystem::relative(entry.path(), root).string()] = *slurp(entry.path());
  }
  return files;
}

// Runs the built program as a separate process with APPDATA pointed inside this test's scratch
// folder, so profiles, data and the sync cache never touch the real user folder.
class ExportTest : public vdeck::VirtualDeckProcess {
 protected:
  test::ProcessResult korrimand(std::vector<std::string> args) {
    args.insert(args.begin(), test::built::program);
    ProcessOptions options;
    options.env.emplace("APPDATA", (scratch.path() / "app").string());
    return run_process(args, options);
  }
  // Matches where the program keeps profiles under APPDATA, i.e. "<APPDATA>/Korrimand/profiles".
  std::filesystem::path profiles() const { return scratch.path() / "app" / "Korrimand" / "profiles"; }
};

// Export first, then sync to the virtual deck, and require byte-identical trees: the export is
// exactly what a sync writes to the card.
TEST_F(ExportTest, WritesTheBytesASyncPutsOnTheCard) {
  start();
  const auto out = scratch.path() / "export";
  const auto exported = korrimand({"export", out.string()});
  ASSERT_EQ(exported.exit_code, 0) << exported.out;
  const auto synced = korrimand({"sync"});
  ASSERT_EQ(synced.exit_code, 0) << synced.out << deck_output();

  const auto written = files_under(out);
  EXPECT_EQ(written, files_under(card()));
  ASSERT_TRUE(written.contains("DECK/CONFIG.BIN"));
  ASSERT_TRUE(written.contains("DECK/ICONS/0000.RAW"));
  const std::regex report("wrote ([0-9]+) bytes of config and ([0-9]+) icon\\(s\\) to (.*)\n");
  std::smatch match;
  const auto lines = without_stamps(exported.out);
  ASSERT_TRUE(std::regex_search(lines, match, report)) << lines;
  EXPECT_EQ(std::stoul(match[1]), written.at("DECK/CONFIG.BIN").size());
  // The report counts icons only, so the tree holds one more file, CONFIG.BIN; e.g. "1 icon(s)"
  // means two files written.
  EXPECT_EQ(std::stoul(match[2]) + 1, written.size());
  EXPECT_EQ(match[3], (out / "DECK").string());
}

// The tile jumps to index 3 of a one-page profile, which the error shows as "page 4 of 1". The
// export must end with exit 1 and leave no destination folder behind, so checking the profile
// comes before any writing.
TEST_F(ExportTest, ABrokenProfileWritesNothing) {
  korrimand({"version"});  // provisions the starter profiles
  spit(profiles() / "broken.json",
       R"({"name": "broken", "pages": [[{"label": "GO", "tap": {"type": "goto_page", "page": 3}}]]})");
  const auto out = scratch.path() / "export";
  const auto exported = korrimand({"export", out.string()});
  EXPECT_EQ(exported.exit_code, 1);
  EXPECT_TRUE(without_stamps(exported.out).ends_with("\nerror: profile broken, page 1, tile 1 \"GO\": profile broken has a tile pointing at page 4 of 1\n"))
      << exported.out;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Arguments that begin with "-" are flags, wherever they stand; the destination is the first other one.
TEST_F(ExportTest, TheDestinationIsTheFirstPositionalArgument) {
  korrimand({"version"});
  const auto out = scratch.path() / "card";
  const auto exported = korrimand({"export", "--force", out.string()});
  ASSERT_EQ(exported.exit_code, 0) << exported.out;
  EXPECT_TRUE(std::filesystem::exists(out / "DECK" / "CONFIG.BIN"));
  // The flag must not be taken as a destination, so no folder named "--force" may appear.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "app" / "--force"));
}

// A valid picture of extreme shape as a backdrop: the fit makes only the screen, and a shape that
// cannot be fitted is refused by name, never a crash.
TEST_F(ExportTest, ABackdropOfExtremeShapeIsFittedOrRefusedByName) {
  korrimand({"version"});
  const struct {
    int width, height;
    int exit_code;
    std::string ending;
  } cases[] = {
      {20000, 1, 0, ""},
      {1, 1000000, 1, "thin.png: a picture of 1x1000000 pixels is too narrow to cover the screen\n"},
  };
  // Each case overwrites thin.png and thin.json from the case before. The first case expects an
  // empty ending, which ends_with always accepts; only its exit code 0 is checked.
  for (const auto& [width, height, exit_code, ending] : cases) {
    spit(profiles() / "thin.png", encode_png(test::gradient_image(width, height)).value());
    spit(profiles() / "thin.json",
         R"({"name": "thin", "screen": {"image": "thin.png"}, "pages": [[{"label": "GO"}]]})");
    const auto exported = korrimand({"export", (scratch.path() / "card").string()});
    EXPECT_EQ(exported.exit_code, exit_code) << width << "x" << height << ": " << exported.out;
    EXPECT_TRUE(without_stamps(exported.out).ends_with(ending)) << exported.out;
  }
}

// With no destination the verb exits 1 and ends with a hint naming an example path.
TEST_F(ExportTest, NeedsADestination) {
  const auto exported = korrimand({"export"});
  EXPECT_EQ(exported.exit_code, 1);
  EXPECT_TRUE(without_stamps(exported.out).ends_with("error: where to? try: korrimand export /tmp/deckcard\n"))
      << exported.out;
}

}  // namespace
}  // namespace korrimand
