/*
 * Drives apply_fault_command with whole command lines and checks where each switch lands. Counters
 * and nak fields land on the deck's faults, block size and corrupt read on the bootloader's, and
 * the slow delay and stall flag in the fixture's own two variables, which the command writes
 * through. Refusals are checked by their rendered text.
 */
#include "vdeck/fault_command.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/text.h"
#include "vdeck/deck_fixture.h"

namespace korrimand::vdeck {
namespace {

class FaultCommand : public DeckFixture {
 protected:
  // Each call builds a fresh context from the same members, so faults set by one line stay in
  // place for the next until "fault clear".
  Status apply(std::string_view line) {
    const auto words = split_words(line);
    return apply_fault_command(words, {*deck, *bootloader, slow_ms, stalled});
  }

  // Made at 0.2.1, the firmware the options tests expect by default.
  std::unique_ptr<Bootloader> bootloader = std::make_unique<Bootloader>(Version{0, 2, 1});
  std::uint32_t slow_ms = 0;
  bool stalled = false;
};

TEST_F(FaultCommand, EachCounterTakesItsNumber) {
  ASSERT_TRUE(apply("fault drop 7"));
  ASSERT_TRUE(apply("fault corrupt 3"));
  ASSERT_TRUE(apply("fault unplug-after 2"));
  ASSERT_TRUE(apply("fault slow 250"));
  EXPECT_EQ(deck->faults().drop_every, 7u);
  EXPECT_EQ(deck->faults().corrupt_frame, 3u);
  EXPECT_EQ(deck->faults().unplug_after, 2u);
  EXPECT_EQ(slow_ms, 250u);
}

TEST_F(FaultCommand, NakNamesAPathAndAStage) {
  const struct {
    const char* line;
    NakStage stage;
  } cases[] = {
      {"fault nak /DECK/CONFIG.BIN", NakStage::open},
      {"fault nak /DECK/CONFIG.BIN write", NakStage::write},
      {"fault nak /DECK/CONFIG.BIN close", NakStage::close},
      {"fault nak /DECK/CONFIG.BIN delete", NakStage::remove},
  };
  // A stage left out means open, and the word delete sets NakStage::remove.
  for (const auto& [line, stage] : cases) {
    ASSERT_TRUE(apply(line)) << line;
    const Faults& faults = deck->faults();
    EXPECT_TRUE(faults.nak_active) << line;
    EXPECT_EQ(faults.nak_stage, stage) << line;
    // The path is kept as a buffer plus a length, so it is compared through both rather than as a
    // terminated string.
    EXPECT_EQ(std::string_view(faults.nak_path.data(), faults.nak_path_length), "/DECK/CONFIG.BIN") << line;
  }
}

TEST_F(FaultCommand, SwitchesAndTheBootloadersFaults) {
  ASSERT_TRUE(apply("fault ignore-hello"));
  EXPECT_TRUE(deck->faults().ignore_hello);
  ASSERT_TRUE(apply("fault ignore-hello off"));
  EXPECT_FALSE(deck->faults().ignore_hello);
  ASSERT_TRUE(apply("fault stall on"));
  EXPECT_TRUE(stalled);
  ASSERT_TRUE(apply("fault stall off"));
  EXPECT_FALSE(stalled);
  ASSERT_TRUE(apply("fault block-size 64"));
  EXPECT_EQ(bootloader->faults().block_size, std::optional<std::uint16_t>(64));
  // none empties the block size; clear instead sets it back to Bootloader::page_size.
  ASSERT_TRUE(apply("fault block-size none"));
  EXPECT_EQ(bootloader->faults().block_size, std::nullopt);
  ASSERT_TRUE(apply("fault corrupt-read 0x1F0"));
  EXPECT_EQ(bootloader->faults().corrupt_read, std::optional<std::uint32_t>(0x1F0));
}

TEST_F(FaultCommand, ClearPutsEverySwitchBack) {
  for (const char* line : {"fault drop 2", "fault slow 9", "fault stall on", "fault nak /A write", "fault block-size none",
                           "fault corrupt-read 10"}) {
    ASSERT_TRUE(apply(line)) << line;
  }
  // clear resets the fixture's slow delay and stall flag as well as both sets of faults.
  ASSERT_TRUE(apply("fault clear"));
  EXPECT_EQ(deck->faults().drop_every, 0u);
  EXPECT_FALSE(deck->faults().nak_active);
  EXPECT_EQ(slow_ms, 0u);
  EXPECT_FALSE(stalled);
  EXPECT_EQ(bootloader->faults().block_size, std::optional<std::uint16_t>(Bootloader::page_size));
  EXPECT_EQ(bootloader->faults().corrupt_read, std::nullopt);
}

TEST_F(FaultCommand, RefusalsSayWhy) {
  const std::string syntax(fault_syntax);
  const struct {
    const char* line;
    std::string reason;
  } cases[] = {
      {"fault", syntax},
      {"fault sideways 3", syntax},
      {"fault block-size", syntax},
      {"fault stall", syntax},
      {"fault stall maybe", syntax},
      {"fault drop", "fault drop needs a number"},
      {"fault slow 1 2", "fault slow needs a number"},
      {"fault drop many", "the count must be a number up to 4294967295, not \"many\""},
      {"fault nak", "fault nak needs a card path"},
      {"fault nak /DECK/A-PATH-LONGER-THAN-25.RAW", "fault nak needs a card path"},
      {"fault nak /A sideways", "the stage is open, write, close or delete"},
      {"fault block-size 70000", "the block size must be a number up to 65535, not \"70000\""},
      {"fault corrupt-read zz", "the address must be a number up to 4294967295, not \"zz\""},
  };
  // A missing subcommand or on/off value, or an unknown one, gives the whole fault_syntax. A
  // missing or extra number names the subcommand. A bad value is quoted with its limit: 4294967295
  // for counts and addresses, 65535 for block size. This 31-character path is refused like a
  // missing one.
  for (const auto& [line, reason] : cases) {
    auto applied = apply(line);
    ASSERT_FALSE(applied) << line;
    EXPECT_EQ(applied.error().render(), reason) << line;
  }
}

}  // namespace
}  // namespace korrimand::vdeck
