/*
 * Tests the typed readers that turn parsed JSON values into fixed-width numbers, strings and
 * booleans, and the JsonFields chain that reads object members. Each failure names the fault as a
 * wrong type or an out-of-range value, quotes the source text, names the expected type and gives
 * the position of the value's last byte.
 */
#include "base/json_read.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

// Dereferences the parse result unchecked, so every text passed in must be valid JSON.
JsonValue value_of(const char* text) {
  return *parse_json(text);
}

TEST(JsonRead, IntegersAreCheckedAgainstTheirWidthAtBothEnds) {
  EXPECT_EQ(json_u8(value_of("255")), 255);
  // -0 parses as signed, yet it fits u8 because its value is zero.
  EXPECT_EQ(json_u8(value_of("-0")), 0);
  EXPECT_EQ(json_u8(value_of("256")).error().render(), "invalid value: integer `256`, expected u8 at line 1 column 3");
  EXPECT_EQ(json_u16(value_of("65535")), 65535);
  EXPECT_EQ(json_u16(value_of("-1")).error().render(), "invalid value: integer `-1`, expected u16 at line 1 column 2");
  EXPECT_EQ(json_u32(value_of("4294967295")), 4294967295u);
  // 1e3 parses as floating even though its value is whole, so integer readers reject it by type.
  EXPECT_EQ(json_u32(value_of("1e3")).error().render(),
            "invalid type: floating point `1e3`, expected u32 at line 1 column 3");
  EXPECT_EQ(json_u64(value_of("18446744073709551615")), 18446744073709551615u);
  EXPECT_EQ(json_i64(value_of("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(json_i64(value_of("9223372036854775808")).error().render(),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19");
}

TEST(JsonRead, NumbersOfAnyFormReadAsF64) {
  EXPECT_EQ(json_f64(value_of("3")), 3.0);
  EXPECT_EQ(json_f64(value_of("-3")), -3.0);
  EXPECT_EQ(json_f64(value_of("2.5e-1")), 0.25);
  EXPECT_EQ(json_f64(value_of("true")).error().render(),
            "invalid type: boolean `true`, expected f64 at line 1 column 4");
}

TEST(JsonRead, StringsInMessagesAreQuotedAndEscaped) {
  EXPECT_EQ(json_bool(value_of(R"("a\"b\\c\n")")).error().render(),
            R"(invalid type: string "a\"b\\c\n", expected a boolean at line 1 column 11)");
}

TEST(JsonRead, UnknownVariantListsOneTwoOrMany) {
  const TextPosition at{2, 7};
  EXPECT_EQ(unknown_variant(at, "x", {"a"}).render(), "unknown variant `x`, expected `a` at line 2 column 7");
  EXPECT_EQ(unknown_variant(at, "x", {"a", "b"}).render(),
            "unknown variant `x`, expected `a` or `b` at line 2 column 7");
  EXPECT_EQ(unknown_variant(at, "x", {"a", "b", "c"}).render(),
            "unknown variant `x`, expected one of `a`, `b`, `c` at line 2 column 7");
}

TEST(JsonRead, FieldsStopAtTheFirstFault) {
  const JsonValue object = value_of(R"({"a": "x", "b": 1, "b": 2})");
  std::string a;
  std::uint8_t b = 0;
  std::optional<std::string> c;
  JsonFields fields(*JsonObject::open(object, "a test"));
  // a is read, and the absent c leaves nullopt without a fault. The repeated b is the first fault,
  // and the missing required d after it is not reported over it.
  fields.required("a", a, json_string)
      .nullable("c", c, json_string)
      .optional("b", b, json_u8)
      .required("d", a, json_string);
  EXPECT_EQ(a, "x");
  EXPECT_FALSE(c.has_value());
  // Column 22 is the closing quote of the second "b" key, so the error points at the repeated key,
  // not at its value.
  EXPECT_EQ(fields.status().error().render(), "duplicate field `b` at line 1 column 22");
}

}  // namespace
}  // namespace korrimand
