#pragma once
// Building frames and finding them again in a byte stream. The layout is in link/frame_format.h.
// Both the companion's link and the virtual deck use these; neither allocates per frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "link/frame_format.h"

namespace korrimand::link {

/// One received frame: its type and payload, held in place.
struct Frame {
  std::uint8_t type = 0;
  std::uint8_t length = 0;
  std::array<std::uint8_t, max_payload> bytes{};

  /// The payload bytes.
  [[nodiscard]] std::span<const std::uint8_t> payload() const { return {bytes.data(), length}; }
};

/// Writes the frame into `out` and returns its size; 0 when the payload is over 96 bytes.
[[nodiscard]] std::size_t encode_frame(std::uint8_t type, std::span<const std::uint8_t> payload,
                                       std::span<std::uint8_t, max_frame_size> out);

/// The frame's bytes, or an error when the payload is over 96 bytes.
[[nodiscard]] Result<std::vector<std::uint8_t>> encode_frame(std::uint8_t type,
                                                             std::span<const std::uint8_t> payload);

/// What the decoder threw away, for tests and the virtual deck's state.
struct DecoderCounts {
  std::uint64_t skipped_bytes = 0;  ///< bytes dropped while looking for a frame start, and by trims
  std::uint64_t bad_crc = 0;        ///< headers whose CRC did not match
  std::uint64_t oversized = 0;      ///< headers whose length was over 96
};

/// Collects bytes as they arrive and hands out complete frames, resynchronising past anything else.
/// A fixed buffer; not thread-safe; owned by one reader.
class FrameDecoder {
 public:
  /// The buffer's trim rule: when it holds more than this after a read...
  static constexpr std::size_t trim_above = 4096;
  /// ...only this many of its newest bytes are kept.
  static constexpr std::size_t keep_after_trim = 1024;
  /// Larger feeds are taken in pieces of this size, each trimmed as one read.
  static constexpr std::size_t max_read = 256;

  /// Appends received bytes (one read), then trims the buffer as above.
  void feed(std::span<const std::uint8_t> bytes);

  /// The next complete frame in the buffer, or nothing until more bytes arrive.
  [[nodiscard]] std::optional<Frame> next();

  /// Bytes held but not yet consumed.
  [[nodiscard]] std::size_t buffered() const { return size_; }

  /// Forgets every byte held.
  void clear() { size_ = 0; }

  /// Running totals of what was thrown away.
  [[nodiscard]] const DecoderCounts& counts() const { return counts_; }

 private:
  void drop_front(std::size_t count);

  std::array<std::uint8_t, trim_above + max_read> buffer_{};
  std::size_t size_ = 0;
  DecoderCounts counts_;
};

}  // namespace korrimand::link
