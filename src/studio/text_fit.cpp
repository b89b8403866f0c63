/*
 * Shortens a line to a width by cutting back one whole UTF-8 character at a time, dropping
 * trailing spaces and adding "...", until the measure says the candidate fits.
 */
#include "studio/text_fit.h"

namespace korrimand::studio {
namespace {

constexpr std::string_view ellipsis = "...";

bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string fit_line(std::string_view text, float width, const MeasureText& measure) {
  if (measure(text) <= width) return std::string(text);
  for (std::size_t end = text.size(); end > 0;) {
    do {
      // Steps back over UTF-8 continuation bytes, so the cut never splits a multi-byte character.
      --end;
    } while (end > 0 && continues_character(text[end]));
    auto start = text.substr(0, end);
    while (!start.empty() && start.back() == ' ') start.remove_suffix(1);
    auto candidate = std::string(start) + std::string(ellipsis);
    if (measure(candidate) <= width) return candidate;
  }
  return std::string(ellipsis);
}

}  // namespace korrimand::studio
