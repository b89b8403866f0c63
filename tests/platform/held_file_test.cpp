#include "platform/held_file.h"

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

class HeldFile : public testing::Test {
 protected:
  test::ScratchDir scratch;
  std::filesystem::path file() const { return scratch.path() / "deck.port"; }
};

TEST_F(HeldFile, IsHeldWhileItsWriterKeepsTheHoldAndRemovableOnceItIsLetGo) {
  auto hold = write_held_file(file(), "/dev/pts/7 2341 8036\n");
  ASSERT_TRUE(hold) << hold.error().render();
  auto read = read_held_file(file(), 64);
  ASSERT_TRUE(read) << read.error().render();
  EXPECT_TRUE(read->held);
  EXPECT_EQ(read->text, "/dev/pts/7 2341 8036\n");
  auto removed = remove_unheld_file(file());
  ASSERT_TRUE(removed) << removed.error().render();
  EXPECT_FALSE(*removed);
  EXPECT_TRUE(std::filesystem::exists(file()));

  hold->reset();
  read = read_held_file(file(), 64);
  ASSERT_TRUE(read) << read.error().render();
  EXPECT_FALSE(read->held);
  EXPECT_EQ(read->text, "/dev/pts/7 2341 8036\n");
  removed = remove_unheld_file(file());
  ASSERT_TRUE(removed) << removed.error().render();
  EXPECT_TRUE(*removed);
  EXPECT_FALSE(std::filesystem::exists(file()));
  removed = remove_unheld_file(file());
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);  // already gone
}

TEST_F(HeldFile, AFileNobodyEverHeldIsNotHeld) {
  test::spit(file(), "COM9 2341 8036\n");
  auto read = read_held_file(file(), 64);
  ASSERT_TRUE(read) << read.error().render();
  EXPECT_FALSE(read->held);
}

TEST_F(HeldFile, ARewriteKeepsTheFileHeldThroughout) {
  auto first = write_held_file(file(), "first\n");
  ASSERT_TRUE(first) << first.error().render();
  first->reset();
  auto second = write_held_file(file(), "second\n");
  ASSERT_TRUE(second) << second.error().render();
  auto read = read_held_file(file(), 64);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->held);
  EXPECT_EQ(read->text, "second\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);  // no temporary left
}

TEST_F(HeldFile, ReadsOnlyUpToTheLimit) {
  test::spit(file(), std::string(65, 'x'));
  auto read = read_held_file(file(), 64);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().render(), "larger than 64 bytes");
  EXPECT_FALSE(read_held_file(scratch.path(), 64));  // a folder
}

}  // namespace
}  // namespace korrimand::platform
