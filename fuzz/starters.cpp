/*
 * Reads the starter profiles and compiles them once per process, keeping each result in a
 * function-local static that every target shares. Compiling calls the reader, so the profiles are
 * always read first.
 */
#include "starters.h"

#include "compile/compiler.h"
#include "fuzz_input.h"
#include "profile/profile_json.h"
#include "profile/profiles_folder.h"
#include "profile/starters.h"

namespace korrimand::fuzz {

const std::vector<Profile>& starter_profiles_read() {
  static const std::vector<Profile> profiles = [] {
    std::vector<Profile> read;
    for (const auto& starter : starter_profiles()) {
      auto profile = profile_from_json(starter.text);
      check(profile.has_value(), "the starter profiles read");
      read.push_back(std::move(*profile));
    }
    // Sorted so the list is in profile order, as the compiler is handed it.
    sort_profiles(read);
    return read;
  }();
  return profiles;
}

const CompiledConfig& compiled_starters() {
  // The starters draw no picture, so no profiles folder is read.
  static const CompiledConfig compiled = [] {
    // The empty braces stand for the absent profiles folder; the grid is 4 x 3.
    auto config = compile(starter_profiles_read(), {}, 4, 3, CompileOptions{});
    check(config.has_value(), "the starter profiles compile");
    return std::move(*config);
  }();
  return compiled;
}

}  // namespace korrimand::fuzz
