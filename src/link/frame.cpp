/*
 * Builds and parses link frames: two start bytes, a type, a little-endian 16-bit length, the
 * payload, then a CRC-8 over type, length and payload. encode_frame fills a fixed buffer, or
 * returns a vector and reports an oversized payload as an error. FrameDecoder collects fed bytes
 * in one buffer. next() scans to a start pair, checks length and CRC, and yields one frame per
 * call. It drops two bytes and counts each oversized or corrupt candidate, then searches again.
 */
#include "link/frame.h"

#include <algorithm>
#include <cstring>

#include "link/crc.h"

namespace korrimand::link {

std::size_t encode_frame(std::uint8_t type, std::span<const std::uint8_t> payload,
                         std::span<std::uint8_t, max_frame_size> out) {
  // Returns 0 rather than failing; the caller must check for it.
  if (payload.size() > max_payload) return 0;
  const auto length = static_cast<std::uint16_t>(payload.size());
  out[0] = frame_start_1;
  out[1] = frame_start_2;
  out[2] = type;
  out[3] = static_cast<std::uint8_t>(length & 0xFF);
  out[4] = static_cast<std::uint8_t>(length >> 8);
  std::copy(payload.begin(), payload.end(), out.begin() + frame_header_size);
  const std::size_t body_end = frame_header_size + payload.size();
  // The CRC skips the two start bytes. With a 3-byte payload it covers 6 bytes (type, two length
  // bytes, payload) and lands right after them, giving 9 bytes in all.
  out[body_end] = crc8(std::span<const std::uint8_t>(out.data() + 2, body_end - 2));
  return body_end + 1;
}

Result<std::vector<std::uint8_t>> encode_frame(std::uint8_t type, std::span<const std::uint8_t> payload) {
  if (payload.size() > max_payload) {
    return fail("frame payload of {} bytes is over the {}-byte limit", payload.size(), max_payload);
  }
  std::array<std::uint8_t, max_frame_size> bytes{};
  const std::size_t size = encode_frame(type, payload, bytes);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

void FrameDecoder::feed(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // Bytes are copied at most max_read at a time. After each copy, a buffer above trim_above is
    // cut down to its last keep_after_trim bytes, and the cut bytes are counted as skipped.
    const std::size_t piece = std::min(bytes.size(), max_read);
    std::memcpy(buffer_.data() + size_, bytes.data(), piece);
    size_ += piece;
    bytes = bytes.subspan(piece);
    if (size_ > trim_above) drop_front(size_ - keep_after_trim);
  }
}

void FrameDecoder::drop_front(std::size_t count) {
  // Capped at the buffered size, so an oversized count empties the buffer without reading past it.
  count = std::min(count, size_);
  std::memmove(buffer_.data(), buffer_.data() + count, size_ - count);
  size_ -= count;
  counts_.skipped_bytes += count;
}

std::optional<Frame> FrameDecoder::next() {
  for (;;) {
    std::size_t start = 0;
    while (start + 1 < size_ && !(buffer_[start] == frame_start_1 && buffer_[start + 1] == frame_start_2)) ++start;
    // A last lone byte is kept, since it may be the first half of a start pair completed by the
    // next feed.
    if (start + 1 >= size_) return std::nullopt;  // no start pair yet: keep everything for the next read
    drop_front(start);
    // The length field sits in bytes 3 and 4, so nothing is read until a full frame_overhead has
    // arrived.
    if (size_ < frame_overhead) return std::nullopt;
    const std::size_t length = buffer_[3] | (static_cast<std::size_t>(buffer_[4]) << 8);
    if (length > max_payload) {
      ++counts_.oversized;
      // Only the start pair is dropped, not the claimed length. A real frame starting inside the
      // rejected bytes is then still found on the next loop.
      drop_front(2);
      continue;
    }
    // An incomplete frame stays buffered, start pair first, until more bytes are fed.
    if (size_ < length + frame_overhead) return std::nullopt;
    // Covers length plus 3 bytes from offset 2 (type, both length bytes, payload), the same span
    // the encoder checksums.
    const std::uint8_t expected = crc8(std::span<const std::uint8_t>(buffer_.data() + 2, length + 3));
    if (expected != buffer_[frame_header_size + length]) {
      ++counts_.bad_crc;
      drop_front(2);
      continue;
    }
    Frame frame;
    frame.type = buffer_[2];
    frame.length = static_cast<std::uint8_t>(length);
    std::memcpy(frame.bytes.data(), buffer_.data() + frame_header_size, length);
    // A consumed frame is not junk: take it off without counting it as skipped.
    std::memmove(buffer_.data(), buffer_.data() + length + frame_overhead, size_ - length - frame_overhead);
    size_ -= length + frame_overhead;
    return frame;
  }
}

}  // namespace korrimand::link
