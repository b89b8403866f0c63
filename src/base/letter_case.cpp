/*
 * Lower-cases text for comparisons that ignore case. ASCII lowering works byte by byte. Unicode
 * lowering uses a table of capital runs sorted by first scalar, each mapped to its small letters
 * by a fixed offset. unicode_lower decodes the UTF-8 text with decode_utf8, looks up each valid
 * character with lower_character and writes the result back as UTF-8. Invalid bytes pass through
 * unchanged, and one character gets a two-character result written out in place.
 */
#include "base/letter_case.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "base/utf8.h"

namespace korrimand {
namespace {

// A run of capitals and how each finds its small letter: every character of [first, last] moves by
// `delta`, or with `alternate` only those of the same parity as `first` (capital, small, capital...).
struct CaseRun {
  char32_t first;
  char32_t last;
  // Added to the capital's scalar. It may be negative, so it is a signed int.
  int delta;
  bool alternate = false;
};

// Unicode's lower-case mappings of the cased scripts, in order of `first`.
constexpr auto case_runs = std::to_array<CaseRun>({
    {0x41, 0x5A, 32},           {0xC0, 0xD6, 32},           {0xD8, 0xDE, 32},           {0x100, 0x12E, 1, true},
    {0x132, 0x136, 1, true},    {0x139, 0x147, 1, true},    {0x14A, 0x176, 1, true},    {0x178, 0x178, -121},
    {0x179, 0x17D, 1, true},    {0x181, 0x181, 210},        {0x182, 0x184, 1, true},    {0x186, 0x186, 206},
    {0x187, 0x187, 1},          {0x189, 0x18A, 205},        {0x18B, 0x18B, 1},          {0x18E, 0x18E, 79},
    {0x18F, 0x18F, 202},        {0x190, 0x190, 203},        {0x191, 0x191, 1},          {0x193, 0x193, 205},
    {0x194, 0x194, 207},        {0x196, 0x196, 211},        {0x197, 0x197, 209},        {0x198, 0x198, 1},
    {0x19C, 0x19C, 211},        {0x19D, 0x19D, 213},        {0x19F, 0x19F, 214},        {0x1A0, 0x1A4, 1, true},
    {0x1A7, 0x1A7, 1},          {0x1A9, 0x1A9, 218},        {0x1AC, 0x1AC, 1},          {0x1AE, 0x1AE, 218},
    {0x1AF, 0x1AF, 1},          {0x1B1, 0x1B2, 217},        {0x1B3, 0x1B5, 1, true},    {0x1B7, 0x1B7, 219},
    {0x1B8, 0x1B8, 1},          {0x1BC, 0x1BC, 1},          {0x1C4, 0x1C4, 2},          {0x1C5, 0x1C5, 1},
    {0x1C7, 0x1C7, 2},          {0x1C8, 0x1C8, 1},          {0x1CA, 0x1CA, 2},          {0x1CB, 0x1DB, 1, true},
    {0x1DE, 0x1EE, 1, true},    {0x1F1, 0x1F1, 2},          {0x1F2, 0x1F4, 1, true},    {0x1F6, 0x1F6, -97},
    {0x1F7, 0x1F7, -56},        {0x1F8, 0x21E, 1, true},    {0x220, 0x220, -130},       {0x222, 0x232, 1, true},
    {0x386, 0x386, 38},         {0x388, 0x38A, 37},         {0x38C, 0x38C, 64},         {0x38E, 0x38F, 63},
    {0x391, 0x3A1, 32},         {0x3A3, 0x3AB, 32},         {0x3D8, 0x3EE, 1, true},    {0x400, 0x40F, 80},
    {0x410, 0x42F, 32},         {0x460, 0x480, 1, true},    {0x48A, 0x4BE, 1, true},    {0x4C0, 0x4C0, 15},
    {0x4C1, 0x4CD, 1, true},    {0x4D0, 0x52E, 1, true},    {0x531, 0x556, 48},         {0x10A0, 0x10C5, 7264},
    {0x13A0, 0x13EF, 38864},    {0x13F0, 0x13F5, 8},        {0x1C90, 0x1CBF, -3008},    {0x1E00, 0x1E94, 1, true},
    {0x1E9E, 0x1E9E, -7615},    {0x1EA0, 0x1EFE, 1, true},  {0x1F08, 0x1F0F, -8},       {0x1F18, 0x1F1D, -8},
    {0x1F28, 0x1F2F, -8},       {0x1F38, 0x1F3F, -8},       {0x1F48, 0x1F4D, -8},       {0x1F59, 0x1F5F, -8, true},
    {0x1F68, 0x1F6F, -8},       {0x1F88, 0x1F8F, -8},       {0x1F98, 0x1F9F, -8},       {0x1FA8, 0x1FAF, -8},
    {0x1FB8, 0x1FB9, -8},       {0x1FBA, 0x1FBB, -74},      {0x1FBC, 0x1FBC, -9},       {0x1FC8, 0x1FCB, -86},
    {0x1FCC, 0x1FCC, -9},       {0x1FD8, 0x1FD9, -8},       {0x1FDA, 0x1FDB, -100},     {0x1FE8, 0x1FE9, -8},
    {0x1FEA, 0x1FEB, -112},     {0x1FEC, 0x1FEC, -7},       {0x1FF8, 0x1FF9, -128},     {0x1FFA, 0x1FFB, -126},
    {0x1FFC, 0x1FFC, -9},       {0x2160, 0x216F, 16},       {0x24B6, 0x24CF, 26},       {0x2C00, 0x2C2F, 48},
    {0xFF21, 0xFF3A, 32},       {0x10400, 0x10427, 40},     {0x104B0, 0x104D3, 40},     {0x1E900, 0x1E921, 34},
});

// Callers pass c within [first, last], so c - first never wraps. With alternate, an odd distance
// from first is returned as it is. For first 0x100, 0x102 becomes 0x103 and 0x103 stays 0x103.
char32_t run_lower(const CaseRun& run, char32_t c) {
  if (run.alternate && ((c - run.first) & 1) != 0) return c;
  // The sum is taken in signed 64-bit arithmetic, so a negative delta subtracts without unsigned
  // wrap-around.
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + run.delta);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// Works byte by byte through the char overload. Bytes from 0x80 up, and with them every multi-byte
// UTF-8 sequence, are copied unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return ascii_lower(c); });
  return out;
}

// std::ranges::equal compares lengths first, so texts of different lengths are never equal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// upper_bound on first finds the first run that starts after c. The run before it is the last one
// starting at or below c, and it holds c only if c is at most its last. This relies on case_runs
// being sorted by first with no overlaps. A c below the first run, or between runs, comes back
// unchanged.
char32_t lower_character(char32_t c) {
  const auto after = std::ranges::upper_bound(case_runs, c, {}, &CaseRun::first);
  if (after == case_runs.begin()) return c;
  const auto& run = *std::prev(after);
  return c <= run.last ? run_lower(run, c) : c;
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  // The input size is only a guess, because a lowered form can take more or fewer UTF-8 bytes than
  // its capital.
  out.reserve(text.size());
  // Advances by the decoded length, which is 1 for an invalid byte. So every input byte is visited
  // once, and the loop ends exactly at the text's end.
  for (std::size_t at = 0; at < text.size();) {
    const auto character = decode_utf8(text, at);
    if (!character.valid) {
      // An invalid byte is copied raw rather than replaced, so text that is not valid UTF-8 stays
      // byte-for-byte the same there.
      out += text[at];
    } else if (character.scalar == 0x130) {
      out += "i\xCC\x87";  // capital I with dot above: i and a combining dot
    } else {
      append_utf8(out, lower_character(character.scalar));
    }
    at += character.length;
  }
  return out;
}

}  // namespace korrimand
