/*
 * Decodes and encodes UTF-8 one scalar at a time. with_valid_utf8 walks a text with decode_utf8,
 * copying each well-formed sequence and replacing each invalid byte. decode_utf8 reports every
 * invalid byte with length 1, so the walk resumes at the very next byte.
 */
#include "base/utf8.h"

namespace korrimand {

Utf8Character decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const Utf8Character invalid{lead, 1, false};
  if (lead < 0x80) return {lead, 1, true};
  // The lead byte gives the length and the smallest value that needs that many bytes.
  std::size_t length = 0;
  char32_t low = 0;
  // Leads from 0x80 to 0xC1 are refused by falling through to the final else. These are
  // continuation bytes and leads that could only start overlong two-byte forms. Leads from 0xF5 up
  // are refused there too.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    low = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = 0x10000;
  } else {
    return invalid;
  }
  if (at + length > text.size()) return invalid;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
  // example, C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return invalid;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return invalid;
  return {value, length, true};
}

void append_utf8(std::string& out, char32_t scalar) {
  const auto add = [&](char32_t value) { out += static_cast<char>(value); };
  if (scalar < 0x80) {
    add(scalar);
  } else if (scalar < 0x800) {
    add(0xC0 | (scalar >> 6));
    add(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    add(0xE0 | (scalar >> 12));
    add(0x80 | ((scalar >> 6) & 0x3F));
    add(0x80 | (scalar & 0x3F));
  } else {
    add(0xF0 | (scalar >> 18));
    add(0x80 | ((scalar >> 12) & 0x3F));
    add(0x80 | ((scalar >> 6) & 0x3F));
    add(0x80 | (scalar & 0x3F));
  }
}

std::string with_valid_utf8(std::string_view text) {
  std::string valid;
  for (std::size_t at = 0; at < text.size();) {
    const auto character = decode_utf8(text, at);
    // A three-byte sequence cut after two bytes gives two replacements: one for the lead and one
    // for the stray continuation byte.
    valid += character.valid ? text.substr(at, character.length) : std::string_view("\xEF\xBF\xBD");
    at += character.length;
  }
  return valid;
}

}  // namespace korrimand
