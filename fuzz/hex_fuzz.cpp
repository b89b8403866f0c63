// Intel HEX as `flash` reads a user's file (and CMake's checker the carried one). An image it accepts
// stays below the bootloader, and the program's own writing of that image reads back the same.

#include "firmware/intel_hex.h"
#include "fuzz_input.h"
#include "fuzz_target.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(hex) {
  const auto image = parse_hex(as_text(std::span<const std::uint8_t>(data, size)));
  if (!image) return 0;
  check(image->size() <= application_flash_end, "an accepted image ends below the bootloader");
  const auto again = parse_hex(format_hex(*image));
  check(again && *again == *image, "an accepted image written as Intel HEX reads back the same");
  return 0;
}

}  // namespace korrimand::fuzz
