// The deck keeps its own font and tile geometry, as separate firmware would; these tests hold them
// to the companion's, so faces land where the companion drew them and text reads the same on both.

#include <gtest/gtest.h>

#include "profile/grid.h"
#include "render/font.h"
#include "vdeck/font.h"
#include "vdeck/screen.h"

namespace korrimand {
namespace {

TEST(DeckAgreesWithCompanion, TheTileAreaHasTheSameSize) {
  EXPECT_EQ(vdeck::screen_width, tile_area_width);
  EXPECT_EQ(vdeck::tile_area_height, tile_area_height);
}

TEST(DeckAgreesWithCompanion, EverySlotOfEveryRungSitsWhereTheCompanionDrawsIt) {
  for (const GridRaw grid : ladder) {
    for (int slot = 0; slot < grid.cols * grid.rows; ++slot) {
      const vdeck::Rect deck = vdeck::slot_rect(grid.cols, grid.rows, slot);
      const TileRect companion = tile_rect(grid.cols, grid.rows, slot);
      EXPECT_EQ((TileRect{deck.x, deck.y, deck.w, deck.h}), companion) << grid.cols << "x" << grid.rows << " slot " << slot;
    }
  }
}

TEST(DeckAgreesWithCompanion, EveryCharacterHasTheSameGlyph) {
  for (char32_t character = 0x20; character <= 0x7E; ++character) {
    EXPECT_EQ(vdeck::glyph(static_cast<char>(character)), glyph_for(character)) << static_cast<char>(character);
  }
  // Both draw what they have no glyph for as "?".
  for (const char outside : {'\x7F', '\x80', '\x1F', '\0'}) EXPECT_EQ(vdeck::glyph(outside), glyph_for(U'?')) << int(outside);
  EXPECT_EQ(glyph_for(U'\u00E9'), glyph_for(U'?'));
}

}  // namespace
}  // namespace korrimand
