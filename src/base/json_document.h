#pragma once
// JSON text parsed into a tree that remembers where every value ends, so that the readers of typed
// records (profiles, device.json, the library, manifests, caches) can say where a fault is:
// "missing field `name` at line 3 column 5". nlohmann-json does the lexing; the positions are ours.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace korrimand {

/// A place in a text as people count it: line from 1, column in bytes from 1 (0 at the very start
/// of a line, which is where an empty document or a text ending in a line feed stops).
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 0;

  bool operator==(const TextPosition&) const = default;
};

/// What a JSON value is; numbers are split by how they were written.
enum class JsonKind : std::uint8_t { null, boolean, unsigned_integer, signed_integer, floating, string, array, object };

struct JsonMember;

/// One value of a parsed document. Only the fields of its kind are set.
struct JsonValue {
  JsonKind kind = JsonKind::null;
  bool boolean = false;
  std::uint64_t unsigned_integer = 0;  ///< a number without a minus sign and without fraction or exponent
  std::int64_t signed_integer = 0;     ///< the same with a minus sign
  double floating = 0;                 ///< any other number
  std::string text{};                  ///< a string's content; a floating number as it was written
  std::vector<JsonValue> items{};      ///< an array's elements
  // No initialiser here, where JsonMember is not yet complete (clang refuses one); values are built
  // field by field, since designated initialisers that leave it out make GCC warn.
  std::vector<JsonMember> members;     ///< an object's members in document order, repeats kept
  TextPosition end{};                  ///< position of the value's last byte
};

/// One key and value of an object.
struct JsonMember {
  std::string key;
  TextPosition key_end;  ///< position of the key's closing quote
  JsonValue value;
};

/// Nesting deeper than this is refused, so that hostile input cannot exhaust the stack of the
/// recursive readers built on top.
inline constexpr std::size_t json_max_depth = 128;

/// Parses one JSON document with nothing but white space after it. A syntax error names its line
/// and column ("expected `,` or `}` at line 4 column 3").
[[nodiscard]] Result<JsonValue> parse_json(std::string_view text);

/// "{message} at line {} column {}".
[[nodiscard]] Error json_error(std::string_view message, TextPosition at);

/// The position after the first `consumed` bytes of `text`.
[[nodiscard]] TextPosition text_position(std::string_view text, std::size_t consumed);

}  // namespace korrimand
