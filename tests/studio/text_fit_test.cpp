#include "studio/text_fit.h"

#include <gtest/gtest.h>

namespace korrimand::studio {
namespace {

// One unit of width per byte, so the cases read as counts.
float byte_width(std::string_view text) {
  return static_cast<float>(text.size());
}

TEST(FitLine, CutsAtAWholeCharacterAndEndsWithAnEllipsis) {
  struct Case {
    const char* text;
    float width;
    const char* shown;
  };
  const Case cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdef", 5, "ab..."},
      {"ab cdef", 6, "ab..."},  // no space before the dots
      {"\xc3\xa4"
       "bcdef",
       5, "\xc3\xa4..."},
      {"\xc3\xa4"
       "bcd",
       4, "..."},  // never half of a character
      {"abcdef", 2, "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_line(c.text, c.width, byte_width), c.shown) << c.text << " in " << c.width;
}

}  // namespace
}  // namespace korrimand::studio
