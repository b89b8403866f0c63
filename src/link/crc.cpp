#include "link/crc.h"

#include <array>

namespace korrimand::link {
namespace {

// The byte-at-a-time table of the reflected polynomial 0xEDB88320, built at compile time. Our own
// few lines rather than zlib: no Debian package builds zlib for the Windows cross compiler, and a
// card file is small enough that a table lookup per byte is plenty fast.
constexpr std::array<std::uint32_t, 256> make_crc32_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t index = 0; index < 256; ++index) {
    std::uint32_t value = index;
    for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1u) != 0 ? 0xEDB88320u : 0u);
    table[index] = value;
  }
  return table;
}

constexpr auto crc32_table = make_crc32_table();

}  // namespace

std::uint8_t crc8(std::span<const std::uint8_t> bytes, std::uint8_t crc) {
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint8_t>((crc << 1) ^ ((crc & 0x80) != 0 ? 0x07 : 0));
    }
  }
  return crc;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // The running value is kept inverted, so that a previous result continues where it stopped.
  std::uint32_t value = ~crc;
  for (const std::uint8_t byte : bytes) value = crc32_table[(value ^ byte) & 0xFFu] ^ (value >> 8);
  return ~value;
}

}  // namespace korrimand::link
