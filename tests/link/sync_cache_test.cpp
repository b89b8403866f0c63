#include <gtest/gtest.h>

#include "link/sync.h"
#include "support/os_words.h"
#include "support/scratch_dir.h"

namespace korrimand::link {
namespace {

TEST(SyncCache, ReadsBackWhatWasSaved) {
  test::ScratchDir data;
  const SyncCache cache{{0, 11}, {3, 4000000000u}};
  ASSERT_TRUE(save_sync_cache(data.path(), cache));
  EXPECT_EQ(data.read("deck-sync.json"), R"({"icons":{"0":11,"3":4000000000}})");
  EXPECT_EQ(load_sync_cache(data.path()), cache);
}

// A cache that could not be brought up to date must not outlive the failure: the next sync would
// trust it and skip faces the card no longer holds.
TEST(SyncCache, ASaveThatFailsLeavesNoCacheBehind) {
  test::ScratchDir data;
  std::filesystem::create_directory(data.path() / "deck-sync.json");  // no file can be renamed over it
  const auto saved = save_sync_cache(data.path(), {{0, 11}});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().render(), "writing " + (data.path() / "deck-sync.json").string() + ": " + test::folder_in_the_way_words());
  EXPECT_FALSE(std::filesystem::exists(data.path() / "deck-sync.json"));
  EXPECT_TRUE(load_sync_cache(data.path()).empty());
}

}  // namespace
}  // namespace korrimand::link
