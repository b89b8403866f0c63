// Lower-casing for case-blind comparisons.

#include "base/letter_case.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

TEST(UnicodeLower, LowersEveryCasedScriptAndKeepsTheRest) {
  const struct {
    std::string_view text;
    std::string_view lower;
  } cases[] = {
      {"Hello, World 42", "hello, world 42"},
      {"ÀÉÎÕÜ Ÿ ß ẞ", "àéîõü ÿ ß ß"},
      {"ĀĂĄĆ ŁŃŒŠŽ", "āăąć łńœšž"},
      {"ΑΒΓ ΆΈΉΊΌΎΏ Σ", "αβγ άέήίόύώ σ"},
      {"ЀЁЖЩЯ ҐӁ Ӏ", "ѐёжщя ґӂ ӏ"},
      {"ԱԲԳ", "աբգ"},
      {"ἈἘᾈ Ῥ", "ἀἐᾀ ῥ"},
      {"ＡＢＣ", "ａｂｃ"},
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret
      {"İstanbul", "i\xCC\x87stanbul"},
      {"日本語 😀", "日本語 😀"},
      {"bad \xFF byte \xC3", "bad \xFF byte \xC3"},
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(unicode_lower(text), lower) << text;
}

// Only A to Z fold: accented capitals stay as they are, both in the comparison and in ascii_lower,
// and strings of different lengths never match.
TEST(AsciiCase, OnlyAsciiLettersFold) {
  EXPECT_TRUE(equal_ignoring_ascii_case("Code.EXE", "code.exe"));
  EXPECT_FALSE(equal_ignoring_ascii_case("ÉTÉ", "été"));
  EXPECT_FALSE(equal_ignoring_ascii_case("code", "code.exe"));
  EXPECT_EQ(ascii_lower("ÀBC"), "Àbc");
}

}  // namespace
}  // namespace korrimand
