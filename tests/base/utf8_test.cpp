/*
 * Tests decode_utf8, which reads one character at a byte offset and reports its scalar, length and
 * validity, and append_utf8, which encodes a scalar. Round trips across the range U+0000 to
 * U+10FFFF must decode back to the same scalar and length.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace korrimand {
namespace {

struct DecodeCase {
  std::string text;
  Utf8Character first;
};

TEST(DecodeUtf8, ReadsWellFormedSequencesAndRefusesTheRest) {
  // For any malformed sequence the decoder reports the lead byte itself as the scalar, with length
  // 1 and valid false. This covers overlong forms, surrogates, values past U+10FFFF, truncation
  // and missing continuations, so stepping by length always advances one byte.
  const DecodeCase cases[] = {
      {"A", {U'A', 1, true}},
      {std::string(1, '\0'), {0, 1, true}},
      {"\xC3\xA9", {0xE9, 2, true}},
      {"\xC2\x80", {0x80, 2, true}},
      {"\xE2\x80\x93", {0x2013, 3, true}},
      {"\xEF\xBB\xBF", {0xFEFF, 3, true}},
      {"\xF0\x9F\x98\x80", {0x1F600, 4, true}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF, 4, true}},
      {"\x80", {0x80, 1, false}},              // a continuation byte alone
      {"\xC1\xBF", {0xC1, 1, false}},          // overlong two-byte form
      {"\xE0\x9F\xBF", {0xE0, 1, false}},      // overlong three-byte form
      {"\xED\xA0\x80", {0xED, 1, false}},      // a surrogate
      {"\xF4\x90\x80\x80", {0xF4, 1, false}},  // past U+10FFFF
      {"\xF5\x80\x80\x80", {0xF5, 1, false}},
      {"\xC3", {0xC3, 1, false}},              // cut at the end
      {"\xE2\x80", {0xE2, 1, false}},
      {"\xC3(", {0xC3, 1, false}},             // no continuation
      {"\xFF", {0xFF, 1, false}},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_utf8(c.text, 0);
    EXPECT_EQ(decoded.scalar, c.first.scalar) << c.text;
    EXPECT_EQ(decoded.length, c.first.length) << c.text;
    EXPECT_EQ(decoded.valid, c.first.valid) << c.text;
  }
}

TEST(DecodeUtf8, StartsWhereItIsTold) {
  const std::string text = "a\xC3\xA9z";
  EXPECT_EQ(decode_utf8(text, 1).scalar, 0xE9u);
  EXPECT_EQ(decode_utf8(text, 3).scalar, U'z');
  // Offset 2 is a continuation byte, which can never start a sequence.
  EXPECT_FALSE(decode_utf8(text, 2).valid);  // the middle of a sequence
}

TEST(AppendUtf8, WritesWhatTheDecoderReadsBack) {
  for (const char32_t scalar : {U'A', char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0xE9}, char32_t{0x7FF},
                                char32_t{0x800}, char32_t{0x20AC}, char32_t{0xFFFF}, char32_t{0x10000},
                                char32_t{0x1F600}, char32_t{0x10FFFF}}) {
    // The leading "x" shows that append_utf8 appends rather than overwrites, which is why decoding
    // starts at offset 1.
    std::string text = "x";
    append_utf8(text, scalar);
    const auto decoded = decode_utf8(text, 1);
    EXPECT_TRUE(decoded.valid) << static_cast<std::uint32_t>(scalar);
    EXPECT_EQ(decoded.scalar, scalar);
    EXPECT_EQ(decoded.length, text.size() - 1);
  }
  std::string euro;
  append_utf8(euro, 0x20AC);
  EXPECT_EQ(euro, "\xE2\x82\xAC");
}

}  // namespace
}  // namespace korrimand
