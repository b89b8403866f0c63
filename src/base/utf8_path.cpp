#include "base/utf8_path.h"

#include <type_traits>

#include "base/utf8.h"

namespace korrimand {
namespace {

std::u8string as_u8(std::string_view text) { return {text.begin(), text.end()}; }

constexpr bool paths_are_utf16 = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Windows allows unpaired surrogates in names; libstdc++ throws rather than convert them.
std::wstring without_lone_surrogates(std::wstring text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      ++i;
    } else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i])) {
      text[i] = static_cast<wchar_t>(0xFFFD);
    }
  }
  return text;
}

std::string text_of_u8(const std::u8string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
  // libstdc++ throws on most malformed UTF-8 bound for UTF-16, and lets an encoded surrogate through
  // as a lone one.
  if constexpr (paths_are_utf16) return std::filesystem::path(as_u8(with_valid_utf8(text)));
  else return std::filesystem::path(as_u8(text));
}

std::string utf8_of(const std::filesystem::path& path) {
  try {
    return text_of_u8(path.u8string());
  } catch (const std::filesystem::filesystem_error&) {
    return text_of_u8(std::filesystem::path(without_lone_surrogates(path.wstring())).u8string());
  }
}

}  // namespace korrimand
