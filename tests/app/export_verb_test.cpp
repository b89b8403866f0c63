// `export` writes the card image that a sync would put on the deck, or nothing at all.

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "support/process.h"
#include "vdeck/process_fixture.h"

namespace korrimand {
namespace {

using test::ProcessOptions;
using test::run_process;
using test::slurp;
using test::spit;
using test::without_stamps;

std::map<std::string, std::string> files_under(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[std::filesystem::relative(entry.path(), root).string()] = *slurp(entry.path());
  }
  return files;
}

class ExportTest : public vdeck::VirtualDeckProcess {
 protected:
  test::ProcessResult korrimand(std::vector<std::string> args) {
    args.insert(args.begin(), KORRIMAND_BINARY);
    ProcessOptions options;
    options.env.emplace("APPDATA", (scratch.path() / "app").string());
    return run_process(args, options);
  }
  std::filesystem::path profiles() const { return scratch.path() / "app" / "Korrimand" / "profiles"; }
};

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
  EXPECT_EQ(std::stoul(match[2]) + 1, written.size());
  EXPECT_EQ(match[3], (out / "DECK").string());
}

TEST_F(ExportTest, ABrokenProfileWritesNothing) {
  korrimand({"version"});  // provisions the starter profiles
  spit(profiles() / "broken.json",
       R"({"name": "broken", "pages": [[{"label": "GO", "tap": {"type": "goto_page", "page": 3}}]]})");
  const auto out = scratch.path() / "export";
  const auto exported = korrimand({"export", out.string()});
  EXPECT_EQ(exported.exit_code, 1);
  EXPECT_TRUE(without_stamps(exported.out).ends_with("\nerror: profile broken has a tile pointing at page 4 of 1\n"))
      << exported.out;
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ExportTest, NeedsADestination) {
  const auto exported = korrimand({"export"});
  EXPECT_EQ(exported.exit_code, 1);
  EXPECT_TRUE(without_stamps(exported.out).ends_with("error: where to? try: korrimand export C:\\temp\\deckcard\n"))
      << exported.out;
}

}  // namespace
}  // namespace korrimand
