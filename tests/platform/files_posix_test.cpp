#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

namespace fs = std::filesystem;

class ReplaceFile : public testing::Test {
 protected:
  test::ScratchDir scratch;
  fs::path at(const char* name) const { return scratch.path() / name; }
};

TEST_F(ReplaceFile, WritesAMissingFileOrReplacesARegularOne) {
  ASSERT_TRUE(replace_file(at("new.txt"), "first"));
  EXPECT_EQ(scratch.read("new.txt"), "first");
  ASSERT_TRUE(replace_file(at("new.txt"), "second"));
  EXPECT_EQ(scratch.read("new.txt"), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);  // no temporary left
}

// A link to a regular file leads to it: the file gets the content and the link stays a link.
// A dangling link is replaced as a missing file would be written.
TEST_F(ReplaceFile, FollowsALinkToARegularFile) {
  scratch.write("real/profile.json", "old");
  fs::create_symlink(at("real") / "profile.json", at("link.json"));
  ASSERT_TRUE(replace_file(at("link.json"), "new"));
  EXPECT_TRUE(fs::is_symlink(at("link.json")));
  EXPECT_EQ(scratch.read("real/profile.json"), "new");

  fs::create_symlink(at("gone.json"), at("dangling.json"));
  ASSERT_TRUE(replace_file(at("dangling.json"), "here"));
  EXPECT_EQ(scratch.read("dangling.json"), "here");
}

// A pipe, a folder, or a link to either is never turned into a regular file.
TEST_F(ReplaceFile, RefusesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  fs::create_directory(at("folder"));
  fs::create_symlink(at("pipe"), at("link-to-pipe"));
  const std::pair<const char*, const char*> cases[] = {
      {"pipe", "not a regular file; refusing to replace it"},
      {"link-to-pipe", "not a regular file; refusing to replace it"},
      {"folder", "Is a directory"},
  };
  for (const auto& [name, message] : cases) {
    const auto written = replace_file(at(name), "bytes");
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error().render(), message) << name;
  }
  EXPECT_TRUE(fs::is_fifo(at("pipe")));
  EXPECT_TRUE(fs::is_directory(at("folder")));
  EXPECT_TRUE(fs::is_symlink(at("link-to-pipe")));
}

}  // namespace
}  // namespace korrimand::platform
