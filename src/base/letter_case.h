#pragma once
// Lower-casing for comparisons that ignore case: ASCII letters alone (program names, event fields),
// or every cased script (window titles, which the user reads in their own language).

#include <string>
#include <string_view>

namespace korrimand {

/// The letter A-Z lower-cased; any other byte as it is.
[[nodiscard]] constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// The text with its ASCII letters lower-cased.
[[nodiscard]] std::string ascii_lower(std::string_view text);

/// True when the texts are equal once their ASCII letters are lower-cased.
[[nodiscard]] bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

/// The character's lower-case form (one character; U+0130 is handled by `unicode_lower`).
[[nodiscard]] char32_t lower_character(char32_t c);

/// The UTF-8 text lower-cased in every cased script; invalid bytes are kept as they are.
[[nodiscard]] std::string unicode_lower(std::string_view text);

}  // namespace korrimand
