#include "platform/file_chooser.h"

namespace korrimand::platform {
namespace {

// The value of one hex digit in either case, or -1 so callers can tell a digit from any other
// character.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (!uri.starts_with(scheme)) return std::nullopt;
  auto rest = uri.substr(scheme.size());
  // "file:///x" names the local host by leaving it out; "file://localhost/x" names it outright.
  if (rest.starts_with("localhost/")) rest.remove_prefix(9);
  if (!rest.starts_with('/')) return std::nullopt;
  std::string bytes;
  for (std::size_t at = 0; at < rest.size(); ++at) {
    // An escape is decoded only when both following characters are hex digits; "%2F" becomes '/',
    // while "%zz" or a trailing "%4" are kept as typed.
    if (rest[at] == '%' && at + 2 < rest.size() && hex_value(rest[at + 1]) >= 0 && hex_value(rest[at + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(rest[at + 1]) * 16 + hex_value(rest[at + 2]));
      at += 2;
    } else {
      bytes += rest[at];
    }
  }
  // The bytes are read as UTF-8 through std::u8string, so the path does not depend on the narrow
  // locale.
  return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

}  // namespace korrimand::platform
