#pragma once
// Text at the Win32 boundary: the core speaks UTF-8, the W functions UTF-16. Only the win32 backends
// include this.

#include <span>
#include <string>
#include <string_view>

namespace korrimand::platform {

/// UTF-8 to UTF-16 for a W function; bytes that are not UTF-8 become U+FFFD.
[[nodiscard]] std::wstring to_wide(std::string_view utf8);

/// UTF-16 from a W function to UTF-8; unpaired surrogates become U+FFFD.
[[nodiscard]] std::string to_utf8(std::wstring_view wide);

/// True when the bytes are UTF-8 throughout, so `to_wide` changes nothing.
[[nodiscard]] bool is_utf8(std::string_view text);

/// The command line CreateProcessW takes for `argv`, each argument quoted so that the C runtime's
/// splitter reads it back as given.
[[nodiscard]] std::wstring command_line_of(std::span<const std::string> argv);

}  // namespace korrimand::platform
