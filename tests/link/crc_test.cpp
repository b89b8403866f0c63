/*
 * Checks crc8 and crc32 against known answers, including empty input. Also checks that both carry
 * on over split input when given the earlier result as a second argument.
 */
#include "link/crc.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace korrimand::link {
namespace {

// Views the text's bytes without copying, so the view is only valid while the text lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc, KnownAnswers) {
  // "123456789" is the customary check string for CRC parameter sets.
  EXPECT_EQ(crc8(bytes_of("123456789")), 0xF4);
  EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc8({}), 0x00);
  EXPECT_EQ(crc32({}), 0x00000000u);  // an empty card file closes with CRC 0
}

// Every table entry takes part: bytes of all values, long runs of one value, and text.
TEST(Crc, Crc32KnownAnswersAcrossTheTable) {
  std::vector<std::uint8_t> every_byte(256);
  for (std::size_t i = 0; i < every_byte.size(); ++i) every_byte[i] = static_cast<std::uint8_t>(i);
  const struct {
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc;
  } cases[] = {
      {std::vector<std::uint8_t>(32, 0x00), 0x190A55ADu},
      {std::vector<std::uint8_t>(32, 0xFF), 0xFF6CAB0Bu},
      {every_byte, 0x29058C73u},
      {{'a'}, 0xE8B7BE43u},
      {std::vector<std::uint8_t>(bytes_of("The quick brown fox jumps over the lazy dog").begin(),
                                 bytes_of("The quick brown fox jumps over the lazy dog").end()),
       0x414FA339u},
  };
  for (const auto& test : cases) EXPECT_EQ(crc32(test.bytes), test.crc) << test.bytes.size() << " bytes";
}

TEST(Crc, ContinuesAcrossPieces) {
  const std::string_view text = "123456789";
  // Passing the CRC of "1234" as the start value for "56789" gives the CRC of the whole string.
  EXPECT_EQ(crc32(bytes_of(text.substr(4)), crc32(bytes_of(text.substr(0, 4)))), 0xCBF43926u);
  EXPECT_EQ(crc8(bytes_of(text.substr(4)), crc8(bytes_of(text.substr(0, 4)))), 0xF4);
}

}  // namespace
}  // namespace korrimand::link
