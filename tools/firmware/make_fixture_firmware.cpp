// Writes the stand-in deck firmware that the tests carry: a few KiB of fixed pseudo-random bytes
// behind a reset vector, with the version mark "KORRIMAND-FW X.Y.Z" and a NUL at 0x200, as Intel
// HEX in the deck firmware build's form. The same arguments always give the same file.
// Usage: korrimand-make-fixture-firmware OUT.hex X.Y.Z [SIZE]

#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "firmware/intel_hex.h"
#include "base/version.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fmt::print(stderr, "usage: korrimand-make-fixture-firmware OUT.hex X.Y.Z [SIZE]\n");
    return 2;
  }
  const auto version = korrimand::parse_version(argv[2]);
  std::size_t size = 4500;
  if (argc == 4) {
    const std::string_view text = argv[3];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc{} || end != text.data() + text.size()) size = 0;
  }
  const std::string mark = fmt::format("KORRIMAND-FW {}", version ? korrimand::format_version(*version) : "");
  constexpr std::size_t mark_at = 0x200;
  if (!version || size < mark_at + mark.size() + 1 || size > korrimand::application_flash_end) {
    fmt::print(stderr, "korrimand-make-fixture-firmware: need a version X.Y.Z and a size of {} to {} bytes\n",
               mark_at + mark.size() + 1, korrimand::application_flash_end);
    return 2;
  }

  std::vector<std::uint8_t> image(size);
  std::uint32_t state = 0x4B524D44;  // xorshift32: fixed, so the file never changes
  for (auto& byte : image) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  const std::uint8_t reset_vector[] = {0x0C, 0x94, 0x34, 0x00};  // jmp 0x68, as an AVR image begins
  std::copy(std::begin(reset_vector), std::end(reset_vector), image.begin());
  std::copy(mark.begin(), mark.end(), image.begin() + mark_at);
  image[mark_at + mark.size()] = 0;

  std::ofstream out(argv[1], std::ios::binary);
  out << korrimand::format_hex(image);
  if (!out.flush()) {
    fmt::print(stderr, "korrimand-make-fixture-firmware: could not write {}\n", argv[1]);
    return 1;
  }
  return 0;
}
