/*
 * Checks an http action's address and method before any request is made. It makes one byte-wise
 * pass over the address for controls and spaces, tests the scheme without regard to letter case,
 * then tests the method as a token.
 */
#include "profile/web_request.h"

#include <algorithm>

#include "base/letter_case.h"

namespace korrimand {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool is_method_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         method_punctuation.find(c) != std::string_view::npos;
}

bool is_control_or_space(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes 0x00 to 0x20 cover tab, CR, LF and space. Bytes from 0x80 up, such as UTF-8, pass.
  return byte <= 0x20 || byte == 0x7F;
}

}  // namespace

Status check_web_request(std::string_view url, std::string_view method) {
  if (std::ranges::any_of(url, is_control_or_space)) {
    return fail("refusing to request an address that holds a space or a control character");
  }
  if (!starts_with_ignoring_case(url, "http://") && !starts_with_ignoring_case(url, "https://")) {
    return fail("refusing to request {}: only http:// and https:// addresses are requested", url);
  }
  // An empty method passes, since all_of holds over no characters.
  if (!std::ranges::all_of(method, is_method_character)) {
    return fail("refusing to send the method {}: a method is one word of letters, digits and {}", method,
                method_punctuation);
  }
  return {};
}

}  // namespace korrimand
