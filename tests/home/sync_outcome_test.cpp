/*
 * Tests deck-sync-outcome.txt, one line of number, kind and message separated by tabs. Each write
 * numbers its outcome one past the number already in the file, and a read rejects any line that
 * does not parse.
 */
#include "home/sync_outcome.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace korrimand {
namespace {

// Studio tells a new outcome from the last by its number, also when a restarted daemon writes it.
TEST(SyncOutcome, EachOutcomeCountsOnFromTheLastInTheFile) {
  test::ScratchDir folder;
  EXPECT_FALSE(read_sync_outcome(folder.path()));
  ASSERT_TRUE(write_sync_outcome(folder.path(), SyncOutcomeKind::ok, "synced 3 icon(s)"));
  EXPECT_EQ(read_sync_outcome(folder.path()), (SyncOutcome{1, SyncOutcomeKind::ok, "synced 3 icon(s)"}));
  // The newline in the message is written as a space, so the outcome stays on one line.
  ASSERT_TRUE(write_sync_outcome(folder.path(), SyncOutcomeKind::error, "sync failed: line\nlost"));
  EXPECT_EQ(read_sync_outcome(folder.path()), (SyncOutcome{2, SyncOutcomeKind::error, "sync failed: line lost"}));

  folder.write("deck-sync-outcome.txt", "41\twarning\tno deck\tconnected\n");
  // Only the first two tabs split fields; any later tab stays in the message.
  EXPECT_EQ(read_sync_outcome(folder.path()), (SyncOutcome{41, SyncOutcomeKind::warning, "no deck\tconnected"}));
  ASSERT_TRUE(write_sync_outcome(folder.path(), SyncOutcomeKind::ok, "synced 0 icon(s)"));
  EXPECT_EQ(read_sync_outcome(folder.path())->number, 42u);
}

TEST(SyncOutcome, ALineThatDoesNotParseIsNoOutcome) {
  test::ScratchDir folder;
  for (const char* text : {"", "1\tok", "x\tok\tsynced", "1\tfine\tsynced", "-1\tok\tsynced"}) {
    folder.write("deck-sync-outcome.txt", text);
    EXPECT_FALSE(read_sync_outcome(folder.path())) << text;
  }
}

}  // namespace
}  // namespace korrimand
