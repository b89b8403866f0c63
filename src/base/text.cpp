/*
 * String helpers over ASCII white space, as is_space defines it, that return views into the
 * caller's text. Their results stay valid only while that text does. parse_byte reads a value from
 * 0 to 255.
 */
#include "base/text.h"

#include <algorithm>
#include <charconv>

namespace korrimand {

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_space(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !is_space(text[at])) ++at;
    // The length check drops the empty span after trailing white space, so empty or all-space text
    // gives no words.
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  // Always yields one more piece than there are separators: "" gives one empty piece, and "a,"
  // gives "a" and "".
  for (std::size_t at = 0;;) {
    const auto end = text.find(separator, at);
    pieces.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return pieces;
    at = end + 1;
  }
}

std::optional<int> parse_byte(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // The digit check rejects minus signs, spaces, a second "+" and a lone "+". from_chars then
  // catches values too large for unsigned. Leading zeros are allowed, so "007" gives 7.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > 255) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace korrimand
