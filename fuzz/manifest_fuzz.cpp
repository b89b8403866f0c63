// A package manifest as `package install` and the store read it: every check in its order.

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "packages/manifest.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(manifest) {
  const auto manifest = parse_manifest(as_text(std::span<const std::uint8_t>(data, size)), "fuzz.korrimand");
  if (manifest) check(is_package_id(manifest->id), "an accepted manifest has a valid package id");
  return 0;
}

}  // namespace korrimand::fuzz
