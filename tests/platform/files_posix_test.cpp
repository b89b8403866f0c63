#include "platform/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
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

class ReadFile : public ReplaceFile {};

// Only a regular file is read, and only up to its bound: nothing else is waited on (a pipe with no
// writer would hold the open) or read without end (a device).
TEST_F(ReadFile, ReadsOnlyARegularFileWithinItsBound) {
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  fs::create_symlink(at("pipe"), at("link-to-pipe"));
  fs::create_symlink("/dev/zero", at("link-to-zero"));
  fs::create_directory(at("folder"));
  scratch.write("ten.txt", "0123456789");
  fs::create_symlink(at("ten.txt"), at("link-to-ten"));
  const struct {
    fs::path path;
    std::uint64_t limit;
    const char* read;  ///< the content, or the error
  } cases[] = {
      {at("pipe"), 100, "not a regular file"},
      {at("link-to-pipe"), 100, "not a regular file"},
      {"/dev/zero", 100, "not a regular file"},
      {at("link-to-zero"), 100, "not a regular file"},
      {at("folder"), 100, "Is a directory"},
      {at("ten.txt"), 9, "larger than 9 bytes"},
      {at("ten.txt"), 10, "0123456789"},
      {at("link-to-ten"), 10, "0123456789"},
      {at("missing.txt"), 10, "No such file or directory"},
  };
  for (const auto& the_case : cases) {
    const auto read = read_file(the_case.path, the_case.limit);
    EXPECT_EQ(read ? *read : read.error().render(), the_case.read) << the_case.path;
  }
  EXPECT_EQ(read_file_start(at("ten.txt"), 4).value_or("?"), "0123");
  EXPECT_EQ(read_file_start(at("ten.txt"), 40).value_or("?"), "0123456789");
  ASSERT_FALSE(read_file_start(at("pipe"), 4));
  EXPECT_EQ(read_file_start(at("pipe"), 4).error().render(), "not a regular file");
}

// A program started while the log is open must not hold it.
TEST_F(ReplaceFile, OnlyARegularFileIsMadePrivate) {
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0644), 0);
  fs::create_symlink(at("pipe"), at("link-to-pipe"));
  ASSERT_TRUE(replace_file(at("file"), "secret"));
  fs::permissions(at("file"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const auto refused = keep_private(at("link-to-pipe"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().render(), "not a regular file");
  EXPECT_EQ(fs::status(at("pipe")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(keep_private(at("file")));
  EXPECT_EQ(fs::status(at("file")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ReplaceFile, AnAppendedFileIsClosedOnExec) {
  std::FILE* file = open_for_append(at("deck.log"));
  ASSERT_NE(file, nullptr);
  const int flags = ::fcntl(::fileno(file), F_GETFD);
  std::fclose(file);
  EXPECT_NE(flags & FD_CLOEXEC, 0);
}

}  // namespace
}  // namespace korrimand::platform
