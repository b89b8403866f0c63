#pragma once
// Paths and the core's UTF-8 text. A path built from a std::string, or read back with .string(), goes
// through the C runtime's narrow code page where paths are UTF-16 (Windows), so a name outside that
// code page comes out wrong; every crossing between text and a path goes through these two instead.

#include <filesystem>
#include <string>
#include <string_view>

namespace korrimand {

/// The path that the UTF-8 text names. Where paths are UTF-16, bytes that are not UTF-8 become
/// U+FFFD (as at the Win32 boundary); where paths are bytes, the bytes stay as they are.
[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view text);

/// The path as UTF-8 text, for messages, files and anything the core keeps as text. An unpaired
/// surrogate in a UTF-16 path becomes U+FFFD.
[[nodiscard]] std::string utf8_of(const std::filesystem::path& path);

}  // namespace korrimand
