/*
 * Encodes and decodes standard base64: encoding turns each three-byte group into four characters,
 * and decoding streams six-bit values through a small bit buffer.
 */
#include "profile/base64.h"

#include <array>
#include <cstdint>

namespace korrimand {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int skipped = -1;
constexpr int invalid = -2;

// Built at compile time: each byte maps to its alphabet index, to skipped for white space and "=",
// and to invalid otherwise, so padding and line breaks are ignored wherever they stand.
constexpr std::array<int, 256> make_decoding_table() {
  std::array<int, 256> table{};
  table.fill(invalid);
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  for (char c : std::string_view(" \t\n\f\r=")) table[static_cast<unsigned char>(c)] = skipped;
  return table;
}

constexpr auto decoding_table = make_decoding_table();

// The whole character at `at` for the message: a UTF-8 sequence rather than its first byte.
std::string_view character_at(std::string_view text, std::size_t at) {
  // Lead bytes from 0xC0 up give the sequence length; any other byte, ASCII or a stray
  // continuation byte, is shown alone, and substr stops at the end of the text.
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  return text.substr(at, length);
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[group >> 18 & 63];
    out += alphabet[group >> 12 & 63];
    out += alphabet[group >> 6 & 63];
    out += alphabet[group & 63];
  }
  // A final one or two bytes are padded: "M" encodes as "TQ==" and "Ma" as "TWE=".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += alphabet[group >> 18 & 63];
    out += alphabet[group >> 12 & 63];
    out += rest == 2 ? alphabet[group >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

Result<std::string> base64_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int value = decoding_table[static_cast<unsigned char>(text[i])];
    if (value == skipped) continue;
    if (value == invalid) return fail("{} is not base64", character_at(text, i));
    // Each character adds six bits, and a byte is taken once eight are pending: "TWE" decodes to
    // "Ma", and its last two bits are dropped. The 24-bit mask is ample, since at most 13 bits are
    // ever pending.
    bits = (bits << 6 | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out += static_cast<char>(bits >> bit_count & 0xFF);
    }
  }
  return out;
}

}  // namespace korrimand
