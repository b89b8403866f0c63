/*
 * Checks that current_compile_options reflects the one-value settings as last loaded, and that
 * with no display, chords pass through translation unchanged.
 */
#include "snapshot/compile_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "home/one_value_settings.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

TEST(CompileOptionsTest, SnapshotsTheSettingsAsLoaded) {
  const test::ScratchDir folder;
  folder.write("set/deck-brightness.txt", "42");
  folder.write("set/deck-holdhint.txt", "0");
  // deck-brightness sets render.lift, and deck-holdhint 0 turns render.hold_mark off.
  load_one_value_settings(folder.path() / "set");
  const auto loaded = current_compile_options();
  // Back to the defaults, so no other test sees these values.
  load_one_value_settings(folder.path() / "none");
  // Taken after loading a folder with no setting files, which gives lift 0 and hold_mark on.
  const auto defaults = current_compile_options();

  EXPECT_EQ(loaded.render.lift, 42);
  EXPECT_FALSE(loaded.render.hold_mark);
  EXPECT_EQ(defaults.render.lift, 0);
  EXPECT_TRUE(defaults.render.hold_mark);
}

TEST(CompileOptionsTest, WithoutADisplayChordsGoAsWritten) {
  // Runs only with DISPLAY unset. The translator alone and the one held in the compile options
  // must both return the chord as written.
  if (std::getenv("DISPLAY") != nullptr) GTEST_SKIP() << "a display is set";
  const Chord written{0x01, 'z', 0};
  EXPECT_EQ(translate_for_deck(written, current_chord_translator()), written);
  EXPECT_EQ(translate_for_deck(written, current_compile_options().translate_chord), written);
}

}  // namespace
}  // namespace korrimand
