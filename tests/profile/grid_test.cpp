/*
 * Checks the pixel rectangle of each slot in a cols x rows grid and the labels of the four grid
 * shapes.
 */
#include "profile/grid.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

struct RectCase {
  int cols, rows, slot;
  TileRect rect;
};

TEST(TileRect, FollowsTheColumnAndRowFormulas) {
  // The cases imply a 320x192 area: each column is 320/cols wide and the last takes the remainder
  // (3 columns give 107, 107 and 106), while zero cols or rows give an empty rect.
  const RectCase cases[] = {
      {4, 3, 0, {0, 0, 80, 64}},     {4, 3, 11, {240, 128, 80, 64}}, {4, 2, 5, {80, 96, 80, 96}},
      {3, 2, 0, {0, 0, 107, 96}},    {3, 2, 1, {107, 0, 107, 96}},   {3, 2, 5, {214, 96, 106, 96}},
      {2, 1, 1, {160, 0, 160, 192}}, {0, 3, 1, {0, 0, 0, 0}},        {4, 0, 1, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tile_rect(c.cols, c.rows, c.slot), c.rect) << c.cols << "x" << c.rows << " slot " << c.slot;
  }
}

TEST(GridLabel, NamesEachRungAndNothingElse) {
  EXPECT_EQ(grid_label(4, 3), "4x3 - 12 tiles, 80x64");
  EXPECT_EQ(grid_label(4, 2), "4x2 - 8 tiles, 80x96");
  EXPECT_EQ(grid_label(3, 2), "3x2 - 6 tiles, 107x96");
  EXPECT_EQ(grid_label(2, 1), "2x1 - 2 tiles, 160x192");
  EXPECT_EQ(grid_label(3, 3), "off-ladder");
  EXPECT_EQ(grid_label(5, 3), "off-ladder");
}

}  // namespace
}  // namespace korrimand
