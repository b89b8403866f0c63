#pragma once
// What an http action may ask of the web-request program: an http or https address and a method
// that is one HTTP token. Anything else would reach another protocol (gopher, file, dict) or put
// raw bytes, a second request line among them, on the wire. Profiles, package manifests and the
// runner all check with this one rule.

#include <string_view>

#include "base/error.h"

namespace korrimand {

/// The characters besides letters and digits that an HTTP method (a token) may hold.
inline constexpr std::string_view method_punctuation = "!#$%&'*+-.^_`|~";

/// Refuses an address that does not begin with "http://" or "https://" (either letter case) or
/// that holds a control character or a space, and a method that is not empty or one token.
[[nodiscard]] Status check_web_request(std::string_view url, std::string_view method);

}  // namespace korrimand
