/*
 * Tests parse_json and text_position. Every malformed input must fail with one exact message
 * ending in a 1-based line and a byte column, while trailing white space and nesting up to 128
 * levels pass. A parsed tree records the position of the last byte of each value and key, sorts
 * numbers into unsigned, signed and floating kinds, and keeps repeated keys in order.
 */
#include "base/json_document.h"

#include <string>

#include <gtest/gtest.h>

namespace korrimand {
namespace {

struct SyntaxCase {
  std::string text;
  std::string message;
};

TEST(ParseJson, NamesEverySyntaxFaultWithItsLineAndColumn) {
  // A column counts the bytes consumed up to the fault: empty input is column 0, a cut-off "nul"
  // is column 3, and in "[10 20]" it is column 6, the last byte of the unexpected 20.
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n", "EOF while parsing a value at line 2 column 0"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
      {"[1, 2", "EOF while parsing a list at line 1 column 5"},
      {"{\"a\": \"x", "EOF while parsing a string at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 11"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[10 20]", "expected `,` or `]` at line 1 column 6"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":]", "expected value at line 1 column 6"},
      {"[tru]", "expected value at line 1 column 5"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n{}", "trailing characters at line 2 column 1"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[1e999]", "number out of range at line 1 column 6"},
      {"{\n  \"a\": [\n    1,\n    x\n  ]\n}", "expected value at line 4 column 5"},
      {std::string(129, '['), "recursion limit exceeded at line 1 column 129"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_json(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error().render(), c.message) << c.text;
  }
}

TEST(ParseJson, AcceptsWhiteSpaceAfterTheDocumentAndNestingUpToTheLimit) {
  EXPECT_TRUE(parse_json("{}\n\n \t\r\n").has_value());
  // 128 nested arrays pass, while the 129-bracket case above fails at its last byte, so the limit
  // sits exactly between them.
  EXPECT_TRUE(parse_json(std::string(128, '[') + std::string(128, ']')).has_value());
  EXPECT_TRUE(parse_json("12").has_value());
}

TEST(ParseJson, KeepsEachValueWithThePositionOfItsLastByte) {
  const auto doc =
      parse_json("{\n  \"n\": 300,\n  \"s\": \"h\u00e9\",\n  \"f\": -1.50, \"z\": -0,\n  \"a\": [true, null]\n}");
  ASSERT_TRUE(doc.has_value()) << doc.error().render();
  ASSERT_EQ(doc->kind, JsonKind::object);
  ASSERT_EQ(doc->members.size(), 5u);
  EXPECT_EQ(doc->end, (TextPosition{6, 1}));

  const JsonMember& n = doc->members[0];
  EXPECT_EQ(n.key, "n");
  EXPECT_EQ(n.key_end, (TextPosition{2, 5}));
  EXPECT_EQ(n.value.kind, JsonKind::unsigned_integer);
  EXPECT_EQ(n.value.unsigned_integer, 300u);
  EXPECT_EQ(n.value.end, (TextPosition{2, 10}));

  const JsonMember& s = doc->members[1];
  EXPECT_EQ(s.value.text, "h\u00e9");
  EXPECT_EQ(s.value.end, (TextPosition{3, 12}));  // columns count bytes: the accent takes two

  const JsonMember& f = doc->members[2];
  EXPECT_EQ(f.value.kind, JsonKind::floating);
  EXPECT_EQ(f.value.floating, -1.5);
  // -1.50 equals -1.5 as a double, but text keeps the digits as they were written, trailing zero
  // included.
  EXPECT_EQ(f.value.text, "-1.50");
  EXPECT_EQ(f.value.end, (TextPosition{4, 12}));
  // -0 is kept as a signed integer even though its value is zero.
  EXPECT_EQ(doc->members[3].value.kind, JsonKind::signed_integer);

  const JsonValue& a = doc->members[4].value;
  ASSERT_EQ(a.items.size(), 2u);
  EXPECT_EQ(a.items[0].end, (TextPosition{5, 12}));
  EXPECT_EQ(a.items[1].kind, JsonKind::null);
  // true ends at byte 12, and the array ends at its closing bracket, byte 19.
  EXPECT_EQ(a.end, (TextPosition{5, 19}));
}

TEST(ParseJson, KeepsRepeatedKeysForTheTypedReaderToJudge) {
  // Both members are kept, and the second key's closing quote is byte 12.
  const auto doc = parse_json(R"({"a": 1, "a": 2})");
  ASSERT_TRUE(doc.has_value());
  ASSERT_EQ(doc->members.size(), 2u);
  EXPECT_EQ(doc->members[1].key_end, (TextPosition{1, 12}));
}

TEST(TextPosition, CountsLinesAndBytesConsumed) {
  // Lines count from 1, and the column is the number of bytes consumed on the current line: after
  // "ab" and a newline it is 0, and after one more byte it is 1.
  EXPECT_EQ(text_position("", 0), (TextPosition{1, 0}));
  EXPECT_EQ(text_position("ab\ncd", 4), (TextPosition{2, 1}));
  EXPECT_EQ(text_position("ab\n", 3), (TextPosition{2, 0}));
}

}  // namespace
}  // namespace korrimand
