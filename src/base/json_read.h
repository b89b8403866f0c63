#pragma once
// Typed reading of a parsed JSON tree, with one wording for every fault and its position:
//   invalid type: string "x", expected u8 at line 2 column 14
//   invalid value: integer `300`, expected u8 at line 2 column 14
//   missing field `name` at line 9 column 1
//   duplicate field `label` at line 4 column 12
//   unknown variant `clock`, expected one of `media`, `timer`, `disk`, `meeting`, `oracle`
// A value's position is that of its last byte; a missing field is reported at the object's "}".

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json_document.h"

namespace korrimand {

/// How a value shows in a message: `string "x"`, "integer `5`", "floating point `1.5`",
/// "boolean `true`", "null", "sequence", "map".
[[nodiscard]] std::string describe_json_value(const JsonValue& value);

/// "invalid type: {value}, expected {expected}" at the value.
[[nodiscard]] Error invalid_type(const JsonValue& value, std::string_view expected);
/// "invalid value: {value}, expected {expected}" at the value.
[[nodiscard]] Error invalid_value(const JsonValue& value, std::string_view expected);
/// "unknown variant `{name}`, expected {list}" at `at`; the list reads "`a`", "`a` or `b`" or
/// "one of `a`, `b`, `c`".
[[nodiscard]] Error unknown_variant(TextPosition at, std::string_view name, std::span<const std::string_view> variants);
[[nodiscard]] Error unknown_variant(TextPosition at, std::string_view name,
                                    std::initializer_list<std::string_view> variants);

/// Scalars. Integers must fit the width they are read as.
[[nodiscard]] Result<std::string> json_string(const JsonValue& value);
[[nodiscard]] Result<bool> json_bool(const JsonValue& value);
[[nodiscard]] Result<std::uint8_t> json_u8(const JsonValue& value);
[[nodiscard]] Result<std::uint16_t> json_u16(const JsonValue& value);
[[nodiscard]] Result<std::uint32_t> json_u32(const JsonValue& value);
[[nodiscard]] Result<std::uint64_t> json_u64(const JsonValue& value);
[[nodiscard]] Result<std::int64_t> json_i64(const JsonValue& value);
/// Any number, integers included.
[[nodiscard]] Result<double> json_f64(const JsonValue& value);

/// The elements of an array ("invalid type: ..., expected a sequence" otherwise).
[[nodiscard]] Result<std::span<const JsonValue>> json_items(const JsonValue& value);

/// An array read element by element with `read`; the first failing element fails the whole.
template <typename Read>
[[nodiscard]] auto json_array(const JsonValue& value, Read read)
    -> Result<std::vector<typename std::invoke_result_t<Read, const JsonValue&>::value_type>> {
  using Item = typename std::invoke_result_t<Read, const JsonValue&>::value_type;
  auto items = json_items(value);
  if (!items) return fail(items.error());
  std::vector<Item> out;
  out.reserve(items->size());
  for (const JsonValue& item : *items) {
    auto read_item = read(item);
    if (!read_item) return fail(std::move(read_item.error()));
    out.push_back(std::move(*read_item));
  }
  return out;
}

/// `json_array` as a reader function, for fields: `fields.optional("match", p.match, array_of(json_string))`.
template <typename Read>
[[nodiscard]] auto array_of(Read read) {
  return [read](const JsonValue& value) { return json_array(value, read); };
}

/// An object value, looked up by key. A key given twice is reported when it is looked up, so keys
/// a reader does not know stay free to repeat, as unknown keys are ignored.
class JsonObject {
 public:
  /// The object, or "invalid type: ..., expected {expected}".
  [[nodiscard]] static Result<JsonObject> open(const JsonValue& value, std::string_view expected);

  /// The member's value, nullptr when absent; "duplicate field `{}`" when given twice.
  [[nodiscard]] Result<const JsonValue*> find(std::string_view key) const;
  /// The member's value; "missing field `{}`" at the object's end when absent.
  [[nodiscard]] Result<const JsonValue*> require(std::string_view key) const;

  [[nodiscard]] const JsonValue& value() const { return *value_; }

 private:
  explicit JsonObject(const JsonValue& value) : value_(&value) {}
  const JsonValue* value_;
};

/// Reads the fields of one object into a record, in the order asked. The first failure sticks and
/// later reads are skipped, so a record reader is one chain ending in `status()`.
/// `read` is any `Result<T>(const JsonValue&)`; `out` is T or std::optional<T>.
class JsonFields {
 public:
  explicit JsonFields(JsonObject object) : object_(object) {}

  /// A key that must be there ("missing field `{}`").
  template <typename Out, typename Read>
  JsonFields& required(std::string_view key, Out& out, Read read) {
    if (status_) {
      auto found = object_.require(key);
      if (!found) {
        status_ = fail(std::move(found.error()));
      } else {
        store(out, read(**found));
      }
    }
    return *this;
  }

  /// A key that may be left out; `out` keeps its default then.
  template <typename Out, typename Read>
  JsonFields& optional(std::string_view key, Out& out, Read read) {
    if (status_) {
      auto found = object_.find(key);
      if (!found) {
        status_ = fail(std::move(found.error()));
      } else if (*found != nullptr) {
        store(out, read(**found));
      }
    }
    return *this;
  }

  /// A key that may be left out or be null, both leaving `out` as it is (nothing, for an optional).
  template <typename Out, typename Read>
  JsonFields& nullable(std::string_view key, Out& out, Read read) {
    if (status_) {
      auto found = object_.find(key);
      if (!found) {
        status_ = fail(std::move(found.error()));
      } else if (*found != nullptr && (*found)->kind != JsonKind::null) {
        store(out, read(**found));
      }
    }
    return *this;
  }

  [[nodiscard]] const Status& status() const { return status_; }

 private:
  template <typename Out, typename Value>
  void store(Out& out, Result<Value> value) {
    if (value) {
      out = std::move(*value);
    } else {
      status_ = fail(std::move(value.error()));
    }
  }

  JsonObject object_;
  Status status_{};
};

/// The record read by `fields`, or the first failure of its chain: the end of a record reader.
template <typename T>
[[nodiscard]] Result<T> done(const JsonFields& fields, T record) {
  if (!fields.status()) return fail(fields.status().error());
  return record;
}

}  // namespace korrimand
