#include "link/crc.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace korrimand::link {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc, KnownAnswers) {
  EXPECT_EQ(crc8(bytes_of("123456789")), 0xF4);
  EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc8({}), 0x00);
  EXPECT_EQ(crc32({}), 0x00000000u);  // an empty card file closes with CRC 0
}

TEST(Crc, ContinuesAcrossPieces) {
  const std::string_view text = "123456789";
  EXPECT_EQ(crc32(bytes_of(text.substr(4)), crc32(bytes_of(text.substr(0, 4)))), 0xCBF43926u);
  EXPECT_EQ(crc8(bytes_of(text.substr(4)), crc8(bytes_of(text.substr(0, 4)))), 0xF4);
}

}  // namespace
}  // namespace korrimand::link
