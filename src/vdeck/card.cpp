/*
 * Decides whether a card path has a form the deck accepts, checking length, slashes, characters
 * and each component before any Card operation uses it.
 */
#include "vdeck/card.h"

#include "link/frame_format.h"

namespace korrimand::vdeck {

bool valid_card_path(std::string_view path) {
  if (path.empty() || path.size() > link::max_card_path || path.front() != '/' || path.back() == '/') return false;
  for (const char c : path) {
    // Space and control bytes fail the first test, and bytes above 0x7E fail one of the two tests
    // whether char is signed or not.
    if (c <= 0x20 || c > 0x7E || c == '\\') return false;
  }
  std::string_view rest = path.substr(1);
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // "/A//B" is rejected for its empty component.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace korrimand::vdeck
