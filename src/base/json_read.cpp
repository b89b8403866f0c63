/*
 * Turns nodes of a parsed JSON tree into typed values. Each reader checks the node's kind, and for
 * integers the range, and on a mismatch returns an Error that describes the offending value and
 * carries the value's end position through json_error. describe_json_value and quoted_for_message
 * supply the wording; invalid_type covers a wrong kind, and invalid_value covers a right kind
 * outside the width. JsonObject holds a pointer to an object node, which must outlive it, and
 * finds members by a linear scan, so a repeated key is caught only when that key is asked for.
 */
#include "base/json_read.h"

#include <limits>

namespace korrimand {
namespace {

std::string quoted_for_message(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Shared by the u8 to u64 readers. An integer of either kind is accepted only when it is not
// negative and at most Int's maximum. For example, 300 read as uint8_t fails as invalid value with
// "expected u8", while 1.0 or "1" fail as invalid type, since floating numbers are never converted
// here.
template <typename Int>
Result<Int> json_unsigned(const JsonValue& value, std::string_view width) {
  constexpr auto max = std::numeric_limits<Int>::max();
  switch (value.kind) {
    case JsonKind::unsigned_integer:
      if (value.unsigned_integer <= max) return static_cast<Int>(value.unsigned_integer);
      return fail(invalid_value(value, width));
    case JsonKind::signed_integer:
      // "-0" is a signed zero, which fits.
      if (value.signed_integer >= 0 && static_cast<std::uint64_t>(value.signed_integer) <= max) {
        return static_cast<Int>(value.signed_integer);
      }
      return fail(invalid_value(value, width));
    default:
      return fail(invalid_type(value, width));
  }
}

}  // namespace

std::string describe_json_value(const JsonValue& value) {
  switch (value.kind) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return fmt::format("boolean `{}`", value.boolean);
    case JsonKind::unsigned_integer:
      return fmt::format("integer `{}`", value.unsigned_integer);
    case JsonKind::signed_integer:
      return fmt::format("integer `{}`", value.signed_integer);
    case JsonKind::floating:
      return fmt::format("floating point `{}`", value.text);
    case JsonKind::string:
      return "string " + quoted_for_message(value.text);
    case JsonKind::array:
      return "sequence";
    case JsonKind::object:
      return "map";
  }
  // Reached only for a kind outside the enumerators, since every listed case returns.
  return "null";
}

Error invalid_type(const JsonValue& value, std::string_view expected) {
  return json_error(fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected), value.end);
}

Error invalid_value(const JsonValue& value, std::string_view expected) {
  return json_error(fmt::format("invalid value: {}, expected {}", describe_json_value(value), expected), value.end);
}

Error unknown_variant(TextPosition at, std::string_view name, std::span<const std::string_view> variants) {
  std::string expected;
  if (variants.size() == 1) {
    expected = fmt::format("`{}`", variants[0]);
  } else if (variants.size() == 2) {
    expected = fmt::format("`{}` or `{}`", variants[0], variants[1]);
  } else {
    expected = "one of ";
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (i > 0) expected += ", ";
      expected += fmt::format("`{}`", variants[i]);
    }
  }
  return json_error(fmt::format("unknown variant `{}`, expected {}", name, expected), at);
}

// Lets callers pass a brace list of names. The span views the list's own array, which lives until
// this call returns.
Error unknown_variant(TextPosition at, std::string_view name, std::initializer_list<std::string_view> variants) {
  return unknown_variant(at, name, std::span<const std::string_view>(variants.begin(), variants.size()));
}

Result<std::string> json_string(const JsonValue& value) {
  if (value.kind != JsonKind::string) return fail(invalid_type(value, "a string"));
  return value.text;
}

Result<bool> json_bool(const JsonValue& value) {
  if (value.kind != JsonKind::boolean) return fail(invalid_type(value, "a boolean"));
  return value.boolean;
}

Result<std::uint8_t> json_u8(const JsonValue& value) {
  return json_unsigned<std::uint8_t>(value, "u8");
}
Result<std::uint16_t> json_u16(const JsonValue& value) {
  return json_unsigned<std::uint16_t>(value, "u16");
}
Result<std::uint32_t> json_u32(const JsonValue& value) {
  return json_unsigned<std::uint32_t>(value, "u32");
}
Result<std::uint64_t> json_u64(const JsonValue& value) {
  return json_unsigned<std::uint64_t>(value, "u64");
}

// Accepts unsigned integers up to the int64 maximum. One more than that, 9223372036854775808,
// fails as invalid value, and floating numbers fail as invalid type.
Result<std::int64_t> json_i64(const JsonValue& value) {
  switch (value.kind) {
    case JsonKind::signed_integer:
      return value.signed_integer;
    case JsonKind::unsigned_integer:
      if (value.unsigned_integer <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value.unsigned_integer);
      }
      return fail(invalid_value(value, "i64"));
    default:
      return fail(invalid_type(value, "i64"));
  }
}

// Integers of both kinds are converted to the nearest double. Strings, booleans, null, arrays and
// objects fail as invalid type.
Result<double> json_f64(const JsonValue& value) {
  switch (value.kind) {
    case JsonKind::floating:
      return value.floating;
    case JsonKind::unsigned_integer:
      return static_cast<double>(value.unsigned_integer);
    case JsonKind::signed_integer:
      return static_cast<double>(value.signed_integer);
    default:
      return fail(invalid_type(value, "f64"));
  }
}

// The span views the value's own items, so it stays usable only while the parsed tree does.
Result<std::span<const JsonValue>> json_items(const JsonValue& value) {
  if (value.kind != JsonKind::array) return fail(invalid_type(value, "a sequence"));
  return std::span<const JsonValue>(value.items);
}

Result<JsonObject> JsonObject::open(const JsonValue& value, std::string_view expected) {
  if (value.kind != JsonKind::object) return fail(invalid_type(value, expected));
  return JsonObject(value);
}

// Walks every member instead of stopping at the first match, so a second occurrence of the key
// fails at its own key position. For example, {"a":1,"a":2} asked for "a" fails at the second
// key's closing quote. An absent key gives nullptr, not an error.
Result<const JsonValue*> JsonObject::find(std::string_view key) const {
  const JsonValue* found = nullptr;
  for (const JsonMember& member : value_->members) {
    if (member.key != key) continue;
    if (found != nullptr) return fail(json_error(fmt::format("duplicate field `{}`", key), member.key_end));
    found = &member.value;
  }
  return found;
}

Result<const JsonValue*> JsonObject::require(std::string_view key) const {
  auto found = find(key);
  // A duplicate error from find passes through unchanged. Only a successful nullptr becomes
  // "missing field", reported at the object's end position.
  if (found && *found == nullptr) return fail(json_error(fmt::format("missing field `{}`", key), value_->end));
  return found;
}

}  // namespace korrimand
