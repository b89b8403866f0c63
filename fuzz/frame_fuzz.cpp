// The frame decoder over any byte stream, read in pieces as a port hands them out. Besides not
// crashing it must account for every byte (in a frame, skipped, or still held) and hand out only
// frames that encode back to the bytes they came from.

#include <array>
#include <cstring>

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "link/frame.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(frame) {
  FuzzInput input(data, size);
  // The first byte sets the size of each read: 1 to 255 bytes, or the rest as one feed (0).
  const std::size_t read_size = input.byte();
  const auto stream = input.rest();

  link::FrameDecoder decoder;
  std::size_t in_frames = 0;
  const auto take_frames = [&] {
    while (const auto frame = decoder.next()) {
      check(frame->length <= link::max_payload, "a frame's payload is at most 96 bytes");
      std::array<std::uint8_t, link::max_frame_size> encoded{};
      const std::size_t encoded_size = link::encode_frame(frame->type, frame->payload(), encoded);
      check(encoded_size == frame->length + link::frame_overhead, "a frame encodes to its own size");
      link::FrameDecoder again;
      again.feed(std::span<const std::uint8_t>(encoded.data(), encoded_size));
      const auto round = again.next();
      check(round && round->type == frame->type && round->length == frame->length &&
                std::memcmp(round->bytes.data(), frame->bytes.data(), frame->length) == 0,
            "a frame decodes back from its own encoding");
      in_frames += encoded_size;
    }
  };
  if (read_size == 0) {
    decoder.feed(stream);
    take_frames();
  } else {
    for (std::size_t at = 0; at < stream.size(); at += read_size) {
      decoder.feed(stream.subspan(at, std::min(read_size, stream.size() - at)));
      take_frames();
    }
  }
  check(in_frames + decoder.counts().skipped_bytes + decoder.buffered() == stream.size(),
        "every byte fed is in a frame, skipped, or still held");
  return 0;
}

}  // namespace korrimand::fuzz
