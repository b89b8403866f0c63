#pragma once
// Decoding UTF-8 one character at a time, with the invalid bytes kept as characters of their own, so
// every reader of user text (drawing, folding for the deck) counts a broken byte the same way; and
// writing one character back.

#include <cstddef>
#include <string>
#include <string_view>

namespace korrimand {

/// One character of a UTF-8 text.
struct Utf8Character {
  char32_t scalar = 0;     ///< the Unicode scalar; for an invalid byte, the byte's own value
  std::size_t length = 1;  ///< bytes it takes, 1 to 4; an invalid byte takes 1
  bool valid = true;       ///< false for a byte that does not start a well-formed sequence
};

/// The character that starts at byte `at` (< text.size()). Overlong forms, surrogates, values past
/// U+10FFFF and cut sequences are invalid.
[[nodiscard]] Utf8Character decode_utf8(std::string_view text, std::size_t at);

/// `text` with each byte that does not start a well-formed sequence replaced by U+FFFD: outside
/// words (a program's output, a server's answer) made safe to show and to store.
[[nodiscard]] std::string with_valid_utf8(std::string_view text);

/// Appends the UTF-8 bytes of `scalar` (a Unicode scalar, at most U+10FFFF) to `out`.
void append_utf8(std::string& out, char32_t scalar);

}  // namespace korrimand
