/*
 * Checks base64 encoding and decoding: the standard vectors both ways, a round trip of all 256
 * byte values, a decoder that skips white space and '=' wherever they stand, and an error naming
 * the first character outside the alphabet.
 */
#include "profile/base64.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

struct Vector {
  std::string_view bytes;
  std::string_view text;
};

// The test vectors of RFC 4648.
const std::vector<Vector> vectors{
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
  for (const auto& v : vectors) {
    EXPECT_EQ(base64_encode(v.bytes), v.text);
    EXPECT_EQ(base64_decode(v.text), std::string(v.bytes));
  }
}

TEST(Base64, CarriesEveryByteValue) {
  std::string bytes;
  // Counting down from 255 puts the all-ones bytes first, so the eight-character prefix check
  // covers the six bytes 0xFF through 0xFA and the top of the alphabet.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(255 - i);
  const auto text = base64_encode(bytes);
  EXPECT_EQ(text.substr(0, 8), "//79/Pv6");
  EXPECT_EQ(base64_decode(text), bytes);
}

TEST(Base64, SkipsWhiteSpaceAndPaddingWhereverTheyStand) {
  const std::vector<std::string_view> texts{
      "Zm9v\nYmFy",  "Zm9v\r\nYmFy\n", " Zm 9v\tYm\fFy ", "Zm=9vYm==Fy", "Zm9vYmFy====",
  };
  for (const auto text : texts) EXPECT_EQ(base64_decode(text), "foobar") << text;
}

TEST(Base64, NamesTheCharacterOutsideTheAlphabet) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // The message repeats the offending text as given, so a two-byte UTF-8 character is named whole;
  // '-' and '_' are refused, and vertical tab is refused although other white space is skipped.
  const std::vector<Case> cases{
      {"Zm9v*YmFy", "* is not base64"},
      {"Zm9v-_", "- is not base64"},
      {"Zm9v\xC3\xA9", "\xC3\xA9 is not base64"},
      {"Zm9v\vYmFy", "\v is not base64"},
  };
  for (const auto& c : cases) {
    const auto decoded = base64_decode(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().render(), c.message);
  }
}

}  // namespace
}  // namespace korrimand
