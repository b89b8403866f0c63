/*
 * Parses the built-in library once, on the first call, in a thread-safe static initialiser; a
 * parse failure is logged and aborts, so callers only ever receive a parsed list.
 */
#include "profile/builtin_library.h"

#include <cstdlib>

#include "home/log.h"
#include "profile/assets.h"
#include "profile/library.h"

namespace korrimand {

const std::vector<Entry>& builtin_library() {
  static const std::vector<Entry> entries = [] {
    auto parsed = library_from_json(assets::library_json());
    if (!parsed) {
      log_line(fmt::format("assets/library.json is not valid: {}", parsed.error().render()));
      std::abort();
    }
    return std::move(*parsed);
  }();
  return entries;
}

}  // namespace korrimand
