/*
 * Checks parse_hex and format_hex on hand-built Intel HEX text. data_record builds records with a
 * correct checksum, so a case fails only for the fault it sets up, and each refusal must name its
 * line. Other tests fix how the image is laid out: from address 0, gaps as 0xFF, later records
 * overwriting, address records moving the base, nothing at or past application_flash_end, nothing
 * read after the end record. The last test pins the text format_hex writes and reads it back.
 */
#include "firmware/intel_hex.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace korrimand {
namespace {

// A data record with a correct checksum.
std::string data_record(std::uint16_t address, const std::vector<std::uint8_t>& data, std::uint8_t type = 0) {
  // Record bytes are the data count, the address high then low, the type, then the data.
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                     static_cast<std::uint8_t>(address & 0xFF), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  for (const auto byte : bytes) sum = static_cast<std::uint8_t>(sum + byte);
  // The checksum is the two's complement of the byte sum, so all bytes including it sum to 0 mod
  // 256.
  bytes.push_back(static_cast<std::uint8_t>(-sum));
  std::string text = ":";
  for (const auto byte : bytes) text += fmt::format("{:02X}", byte);
  return text;
}

const std::string end_record = ":00000001FF";

struct HexErrorCase {
  std::string text;
  std::string message;
};

TEST(IntelHexTest, RefusesEachKindOfBadRecordNamingTheLine) {
  // ':00000001F' has an odd digit count and ':000000FF' is a byte short, so both are truncated.
  // ':0200000000FE' sums correctly yet holds only one data byte. Type 04 with 00 01 sets the base
  // to 0x10000, and type 02 with 07 00 sets it to 0x700 * 16 = 0x7000, so one byte at 0 lands past
  // the bootloader start.
  const HexErrorCase cases[] = {
      {end_record, "no data records - is this an Intel HEX file?"},
      {"\n\n\r\n  \n", "no data records - is this an Intel HEX file?"},
      {"", "no data records - is this an Intel HEX file?"},
      {"\n10000000", "line 2: a record must start with ':'"},
      {":00000001F", "line 1: truncated record"},
      {":000000FF", "line 1: truncated record"},
      {":0000000G01", "line 1: not hexadecimal: invalid digit found in string"},
      {":00000001FF\xc3\xa9\xc3\xa9", "line 1: not hexadecimal: invalid digit found in string"},
      {":00000001FE", "line 1: bad checksum"},
      {":0200000000FE", "line 1: length byte says 2 but the record carries 1"},
      // A wrong checksum wins over a wrong length byte.
      {":0200000000FF", "line 1: bad checksum"},
      {data_record(0, {0x00}, 0x04), "line 1: address record must carry 2 bytes, got 1"},
      {data_record(0, {0x00, 0x00}, 0x03), "line 1: unsupported record type 0x03"},
      {data_record(0, {0x00, 0x00, 0x00, 0x00}, 0x05), "line 1: unsupported record type 0x05"},
      {data_record(0x6FFF, {1, 2}), "line 1: reaches 0x7001, inside the bootloader at 0x7000 - refusing to flash it"},
      {data_record(0, {0x00, 0x01}, 0x04) + "\n" + data_record(0, {1}),
       "line 2: reaches 0x10001, inside the bootloader at 0x7000 - refusing to flash it"},
      {data_record(0, {0x07, 0x00}, 0x02) + "\n" + data_record(0, {1}),
       "line 2: reaches 0x7001, inside the bootloader at 0x7000 - refusing to flash it"},
  };
  // Each case must fail, and the rendered message is compared whole.
  for (const auto& [text, message] : cases) {
    const auto image = parse_hex(text);
    ASSERT_FALSE(image) << text;
    EXPECT_EQ(image.error().render(), message) << text;
  }
}

TEST(IntelHexTest, BuildsTheImageFromAddressZeroWithErasedGaps) {
  // Blank CRLF lines between records are skipped.
  const auto text = data_record(2, {0xAA, 0xBB}) + "\r\n\r\n" + data_record(6, {0xCC}) + "\r\n" + end_record + "\r\n";
  const auto image = parse_hex(text);
  ASSERT_TRUE(image) << image.error().render();
  // Bytes 0-1 and 4-5 are gaps filled with 0xFF; the image ends at the last byte written, so it is
  // 7 bytes long.
  EXPECT_EQ(*image, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xAA, 0xBB, 0xFF, 0xFF, 0xCC}));
}

TEST(IntelHexTest, LaterRecordsOverwriteAndAddressRecordsMoveTheBase) {
  // The record at 1 overwrites the 2 with 9. Type 02 with 00 01 sets the base to 1 * 16 = 16, so 7
  // lands at 16 and the image is 17 bytes long.
  const auto text = data_record(0, {1, 2, 3}) + "\n" + data_record(1, {9}) + "\n" + data_record(0, {0x00, 0x01}, 0x02) +
                    "\n" + data_record(0, {7});
  const auto image = parse_hex(text);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), 17u);
  EXPECT_EQ((*image)[1], 9);
  EXPECT_EQ((*image)[16], 7);
}

TEST(IntelHexTest, ARecordEndingExactlyAtTheBootloaderIsAccepted) {
  // 0x6FFE + 2 = 0x7000: a record ending exactly at the limit is allowed, and the image is then as
  // long as the application area.
  const auto image = parse_hex(data_record(0x6FFE, {1, 2}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), application_flash_end);
}

TEST(IntelHexTest, LinesAfterTheEndRecordAreNotRead) {
  // Text after the end record is never parsed, even where it could not be.
  const auto image = parse_hex(data_record(0, {5}) + "\n" + end_record + "\nthis is not a record\n:zz");
  ASSERT_TRUE(image);
  EXPECT_EQ(*image, std::vector<std::uint8_t>{5});
}

TEST(IntelHexTest, WritesSixteenByteRecordsWithCrlfAndReadsThemBack) {
  // 0x03 + 0x0C + 0x94 + 0x34 = 0xD7, so the checksum is 0x29.
  EXPECT_EQ(format_hex(std::vector<std::uint8_t>{0x0C, 0x94, 0x34}), ":030000000C943429\r\n:00000001FF\r\n");
  // The size of the carried image's text: 1757 full records, one of 4 bytes, the end record.
  std::vector<std::uint8_t> image(28'116);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 37 + i / 256);
  const auto text = format_hex(image);
  // A full record is 43 characters plus CRLF, 45; 1757 * 45 = 79065, plus 21 for the 4-byte record
  // and 13 for the end record makes 79099.
  EXPECT_EQ(text.size(), 79'099u);
  EXPECT_EQ(parse_hex(text), image);
}

}  // namespace
}  // namespace korrimand
