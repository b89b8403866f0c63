// libFuzzer's two entries for korrimand-fuzz: the target is the one the program was started as
// (the name of the link to it), found once at start.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "fuzz_target.h"

namespace korrimand::fuzz {
namespace {

std::map<std::string, TargetEntry, std::less<>>& target_table() {
  static std::map<std::string, TargetEntry, std::less<>> table;
  return table;
}

TargetEntry chosen_target = nullptr;

}  // namespace

TargetRegistration::TargetRegistration(std::string_view name, TargetEntry entry) {
  target_table().emplace(name, entry);
}

}  // namespace korrimand::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using namespace korrimand::fuzz;
  const std::string_view program = *argc > 0 ? (*argv)[0] : "";
  const auto name = program.substr(program.find_last_of('/') + 1);
  const auto found = target_table().find(name);
  if (found == target_table().end()) {
    std::fprintf(stderr, "korrimand-fuzz: run me as one of the targets (the links beside me):");
    for (const auto& [target, entry] : target_table()) std::fprintf(stderr, " %s", target.c_str());
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
  chosen_target = found->second;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korrimand::fuzz::chosen_target(data, size);
}
