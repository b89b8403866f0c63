#pragma once
// Small text helpers shared by the readers of settings, arguments and state files.

#include <optional>
#include <string_view>
#include <vector>

namespace korrimand {

/// True for the ASCII white space characters: space, tab, line feed, vertical tab, form feed, return.
[[nodiscard]] constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The text without white space at either end.
[[nodiscard]] std::string_view trim(std::string_view text);

/// The words of the text, split at runs of white space.
[[nodiscard]] std::vector<std::string_view> split_words(std::string_view text);

/// The pieces of the text between the separators, empty ones too: "a,,b" is "a", "", "b".
[[nodiscard]] std::vector<std::string_view> split(std::string_view text, char separator);

/// A decimal integer 0-255 (a leading "+" allowed), or nothing.
[[nodiscard]] std::optional<int> parse_byte(std::string_view text);

}  // namespace korrimand
