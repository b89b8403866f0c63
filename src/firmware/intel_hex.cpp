/*
 * Turns Intel HEX text into one flat image and back. parse_hex walks the text one line at a time.
 * For each record, record_bytes checks the framing, checksum and length byte and yields the raw
 * bytes. apply_record then acts on them: a data record is laid into a HexReader at the current
 * base, an address record moves that base, and the end-of-file record stops the walk. format_hex
 * goes the other way, writing 16-byte data records from address 0.
 */
#include "firmware/intel_hex.h"

#include <algorithm>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "base/text.h"

namespace korrimand {
namespace {

// A record is ":" then hex pairs: length L, address (2 bytes, big-endian), type, L data bytes and
// a checksum that makes all bytes of the record add up to 0 modulo 256.
constexpr std::uint8_t record_data = 0x00;
constexpr std::uint8_t record_end_of_file = 0x01;
constexpr std::uint8_t record_segment_address = 0x02;
constexpr std::uint8_t record_linear_address = 0x04;
// Length, two address bytes, type and checksum are the bytes every record has besides its data, so
// the shortest record is 10 hex digits.
constexpr std::size_t record_overhead = 5;

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

Result<std::vector<std::uint8_t>> decode_pairs(std::string_view digits, std::size_t line) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  // record_bytes calls this only with an even count of digits, so at + 1 stays in range.
  for (std::size_t at = 0; at < digits.size(); at += 2) {
    const auto high = hex_digit(digits[at]);
    const auto low = hex_digit(digits[at + 1]);
    if (!high || !low) return fail(wrap(make_error("invalid digit found in string"), fmt::format("line {}: not hexadecimal", line)));
    bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
  }
  return bytes;
}

Result<std::vector<std::uint8_t>> record_bytes(std::string_view record, std::size_t line) {
  if (!record.starts_with(':')) return fail("line {}: a record must start with ':'", line);
  const auto digits = record.substr(1);
  if (digits.size() < 2 * record_overhead || digits.size() % 2 != 0) return fail("line {}: truncated record", line);
  auto bytes = decode_pairs(digits, line);
  if (!bytes) return bytes;
  // Example: ":0100000001FE" gives 01 00 00 00 01 FE, which add up to 0x100, that is 0 modulo 256;
  // carried is 6 - 5 = 1, matching the length byte.
  std::uint8_t sum = 0;
  for (const auto byte : *bytes) sum = static_cast<std::uint8_t>(sum + byte);
  if (sum != 0) return fail("line {}: bad checksum", line);
  const std::size_t carried = bytes->size() - record_overhead;
  if ((*bytes)[0] != carried) return fail("line {}: length byte says {} but the record carries {}", line, (*bytes)[0], carried);
  return bytes;
}

// State carried from record to record: the image so far, the base added to each record's 16-bit
// address, and whether the end-of-file record has been seen.
struct HexReader {
  std::vector<std::uint8_t> image;
  std::uint64_t base = 0;
  bool finished = false;
};

Status apply_record(HexReader& reader, const std::vector<std::uint8_t>& bytes, std::size_t line) {
  const std::size_t length = bytes[0];
  const std::uint64_t address = static_cast<std::uint64_t>(bytes[1]) << 8 | bytes[2];
  const std::uint8_t type = bytes[3];
  // record_bytes has checked that exactly length data bytes follow the four header bytes, so this
  // span ends before the checksum.
  const auto data = std::span(bytes).subspan(4, length);
  switch (type) {
    case record_data: {
      const std::uint64_t start = reader.base + address;
      const std::uint64_t end = start + length;
      // The end is exclusive: 16 bytes at 0x6FF0 end at 0x7000 and pass, while 17 would be
      // refused.
      if (end > application_flash_end) {
        return fail("line {}: reaches 0x{:04X}, inside the bootloader at 0x{:04X} - refusing to flash it", line, end,
                    application_flash_end);
      }
      // Gaps between records stay 0xFF, the value of erased flash.
      if (reader.image.size() < end) reader.image.resize(end, 0xFF);
      std::copy(data.begin(), data.end(), reader.image.begin() + static_cast<std::ptrdiff_t>(start));
      return {};
    }
    case record_end_of_file:
      reader.finished = true;
      return {};
    case record_segment_address:
    case record_linear_address: {
      if (length != 2) return fail("line {}: address record must carry 2 bytes, got {}", line, length);
      const std::uint64_t value = static_cast<std::uint64_t>(data[0]) << 8 | data[1];
      // Segment value 0x0100 gives base 0x1000; linear value 0x0001 gives base 0x10000, which puts
      // every later data record past application_flash_end.
      reader.base = type == record_segment_address ? value * 16 : value * 65536;
      return {};
    }
    default:
      return fail("line {}: unsupported record type 0x{:02X}", line, type);
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> parse_hex(std::string_view text) {
  HexReader reader;
  std::size_t line_number = 0;
  // Reading stops at the end-of-file record, so nothing after it is checked; line_number counts
  // blank lines too.
  while (!reader.finished && !text.empty()) {
    const auto end = text.find('\n');
    const auto line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (line.empty()) continue;
    auto bytes = record_bytes(line, line_number);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto applied = apply_record(reader, *bytes, line_number); !applied) return std::unexpected(applied.error());
  }
  if (reader.image.empty()) return fail("no data records - is this an Intel HEX file?");
  return std::move(reader.image);
}

std::string format_hex(std::span<const std::uint8_t> image) {
  constexpr std::size_t per_record = 16;
  std::string text;
  text.reserve(image.size() / per_record * 45 + 16);
  for (std::size_t at = 0; at < image.size(); at += per_record) {
    const auto data = image.subspan(at, std::min(per_record, image.size() - at));
    // The checksum starts from the length and the two address bytes, and the type byte 0 adds
    // nothing; the address field holds only 16 bits of at, hence the 64 KiB bound on the image.
    auto sum = static_cast<std::uint8_t>(data.size() + (at >> 8) + (at & 0xFF));
    text += fmt::format(":{:02X}{:04X}00", data.size(), at);
    for (const auto byte : data) {
      text += fmt::format("{:02X}", byte);
      sum = static_cast<std::uint8_t>(sum + byte);
    }
    // Negating the sum modulo 256 makes the record's bytes total 0: a sum of 0x01 gives 0xFF, as
    // in the end-of-file record appended below.
    text += fmt::format("{:02X}\r\n", static_cast<std::uint8_t>(-sum));
  }
  return text + ":00000001FF\r\n";
}

}  // namespace korrimand
