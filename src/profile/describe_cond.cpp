/*
 * Turns a condition record into a few English words. describe_cond switches on the record's type
 * and passes state and field conditions to helpers. For all, any and not it calls itself again on
 * the parts, so nested conditions read inside out. Every number goes through plain_decimal, so
 * bounds never show an exponent.
 */
#include "profile/describe_cond.h"

#include <charconv>

#include <fmt/format.h>

namespace korrimand {
namespace {

// Shortest digits that read back as the same number, always in positional notation.
std::string plain_decimal(double value) {
  char buffer[512];  // the longest fixed form of a double has about 330 characters
  // With chars_format::fixed and no precision, to_chars writes the shortest digits that read back
  // as the same double, without an exponent: 2.0 gives "2" and 80.5 gives "80.5".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // If to_chars fails, the text falls back to fmt's default formatting, which may use an exponent.
  if (result.ec != std::errc{}) return fmt::format("{}", value);
  return std::string(buffer, result.ptr);
}

std::string join_parts(const std::vector<Cond>& parts, std::string_view separator) {
  // A list with no parts reads as "nothing", so an empty "all" shows as "nothing" and not as an
  // empty string.
  if (parts.empty()) return "nothing";
  std::string text;
  for (const Cond& part : parts) {
    // The separator goes only between parts, so "a and b" never gets a leading " and ".
    if (!text.empty()) text += separator;
    text += describe_cond(part);
  }
  return text;
}

std::string describe_state(const Cond& cond) {
  // When `is` is given it decides the text on its own, and any bounds on the same record are not
  // shown.
  if (cond.is) return fmt::format("{} is {}", cond.key, *cond.is ? "on" : "off");
  if (cond.at_least && cond.at_most) {
    return fmt::format("{} between {} and {}", cond.key, plain_decimal(*cond.at_least), plain_decimal(*cond.at_most));
  }
  if (cond.at_least) return fmt::format("{} at least {}", cond.key, plain_decimal(*cond.at_least));
  if (cond.at_most) return fmt::format("{} at most {}", cond.key, plain_decimal(*cond.at_most));
  // A state condition with no `is` and no bounds reads as "is on".
  return fmt::format("{} is on", cond.key);
}

std::string describe_field(const Cond& cond) {
  // `is` takes precedence over `contains`. With neither given, the text only says that the field
  // is present.
  if (!cond.field_is.empty()) return fmt::format("{} is {}", cond.field, cond.field_is);
  if (!cond.contains.empty()) return fmt::format("{} contains {}", cond.field, cond.contains);
  return fmt::format("has {}", cond.field);
}

}  // namespace

std::string describe_cond(const Cond& cond) {
  switch (cond.type) {
    case CondType::meeting_within:
      return fmt::format("meeting within {}m", cond.minutes);
    case CondType::title_contains:
      return fmt::format("title contains {}", cond.text);
    case CondType::app_is:
      return fmt::format("app is {}", cond.app);
    case CondType::state:
      return describe_state(cond);
    case CondType::time_between:
      return fmt::format("between {} and {}", cond.from, cond.to);
    case CondType::field:
      return describe_field(cond);
    case CondType::all:
      return join_parts(cond.conditions, " and ");
    case CondType::any:
      return join_parts(cond.conditions, " or ");
    case CondType::not_:
      // Dereferences cond.condition, so a not condition needs its inner condition. For example, an
      // inner "app is code.exe" becomes "not (app is code.exe)".
      return fmt::format("not ({})", describe_cond(*cond.condition));
  }
  // Reached only for a type value outside the listed enumerators, which gives an empty string.
  return {};
}

}  // namespace korrimand
