#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

namespace korrimand::fuzz {

void property_broken(std::string_view what) {
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

namespace {

// Whatever a target reaches that logs or saves goes to the data folder: one under /dev/null cannot be
// made, so nothing of a fuzzing run lands in the user's own (the log silences itself after its
// first failed open).
const bool data_folder_unreachable = [] {
  ::setenv("APPDATA", "/dev/null/korrimand-fuzz", 1);
  return true;
}();

}  // namespace
}  // namespace korrimand::fuzz
