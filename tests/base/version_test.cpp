/*
 * Tests parse_version, which accepts exactly three dot-separated decimals from 0 to 255 and trims
 * white space only around the whole text, and the part-by-part ordering and dotted formatting of
 * Version.
 */
#include "base/version.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

TEST(VersionTest, ParsesExactlyThreeDecimalParts) {
  EXPECT_EQ(parse_version("0.2.1"), (Version{0, 2, 1}));
  EXPECT_EQ(parse_version(" 255.0.10\n"), (Version{255, 0, 10}));
  for (const char* bad : {"", "1.2", "1.2.3.4", "1..3", "1.2.256", "a.b.c", "1.2.-3", "1. 2.3", ".1.2"}) {
    EXPECT_EQ(parse_version(bad), std::nullopt) << bad;
  }
}

TEST(VersionTest, ComparesPartByPartAndFormats) {
  EXPECT_LT((Version{0, 2, 9}), (Version{0, 3, 0}));
  EXPECT_LT((Version{0, 9, 9}), (Version{1, 0, 0}));
  EXPECT_EQ(format_version({1, 20, 3}), "1.20.3");
}

}  // namespace
}  // namespace korrimand
