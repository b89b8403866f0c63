/*
 * Moves frames between the serial port and the decoder held in Link. Every read goes through
 * read_once, which feeds the decoder. wait_for takes decoded frames until the wanted type arrives
 * and parks the others in the pending queue, and poll later returns that queue ahead of newly
 * decoded frames, so arrival order is kept. discard_pending empties both before a greeting. blit
 * cuts an image into BLIT frames and writes them as one burst under a longer timeout.
 */
#include "link/link.h"

#include <algorithm>

#include "base/little_endian.h"

namespace korrimand::link {
namespace {

using Clock = std::chrono::steady_clock;

// Chooses between the port's read, bounded by its timeout, and a read of only the bytes already
// available.
enum class Waiting { up_to_timeout, no };

// One read of up to 256 bytes, returning how many came; a read that times out brings nothing.
Result<std::size_t> read_once(Link& link, Waiting waiting = Waiting::up_to_timeout) {
  // Sized to max_read so that each call counts as a single read under the decoder's trim rule.
  std::array<std::uint8_t, FrameDecoder::max_read> buffer{};
  auto got = waiting == Waiting::no ? link.port->read_available(buffer) : link.port->read(buffer);
  if (!got) return std::unexpected(got.error());
  link.decoder.feed(std::span(buffer).first(*got));
  return *got;
}

void queue(Link& link, const Frame& frame) {
  // Once max_pending_frames are queued, further out-of-turn frames are dropped, so the queue
  // cannot grow while a long wait goes on.
  if (link.pending.size() < max_pending_frames) link.pending.push_back(frame);
}

}  // namespace

Link make_link(std::unique_ptr<platform::SerialPort> port) {
  Link link;
  link.port = std::move(port);
  return link;
}

Status send(Link& link, FrameType type, std::span<const std::uint8_t> payload) {
  // encode_frame fails for a payload over 96 bytes, and then nothing is written to the port.
  auto frame = encode_frame(static_cast<std::uint8_t>(type), payload);
  if (!frame) return std::unexpected(frame.error());
  if (auto written = link.port->write(*frame); !written) return written;
  return link.port->flush();
}

Result<std::vector<Frame>> poll(Link& link) {
  // Read first: a failed read leaves the queued frames for the caller's next poll.
  if (auto read = read_once(link); !read) return std::unexpected(read.error());
  std::vector<Frame> frames(link.pending.begin(), link.pending.end());
  link.pending.clear();
  while (auto frame = link.decoder.next()) frames.push_back(*frame);
  return frames;
}

Result<std::vector<std::uint8_t>> wait_for(Link& link, FrameType type, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const auto wanted = static_cast<std::uint8_t>(type);
  for (;;) {
    // Frames already decoded are checked before any read. The deadline is checked only when the
    // decoder is empty, so it ends the wait only once the stream has been drained.
    const auto frame = link.decoder.next();
    if (!frame) {
      if (Clock::now() >= deadline) return fail("timed out waiting for frame 0x{:02X}", wanted);
      if (auto read = read_once(link); !read) return std::unexpected(read.error());
      continue;
    }
    if (frame->type == wanted) {
      const auto payload = frame->payload();
      return std::vector<std::uint8_t>(payload.begin(), payload.end());
    }
    // Only a wait for ACK ends on NAK; while waiting for any other type, a NAK is queued like any
    // other frame.
    if (type == FrameType::ack && frame->type == static_cast<std::uint8_t>(FrameType::nak)) {
      return fail("device replied NAK");
    }
    queue(link, *frame);
  }
}

void discard_pending(Link& link) {
  link.pending.clear();
  // Only what has already arrived: waiting out the read timeout here would delay every HELLO. The
  // reads are capped, so a port that never stops talking cannot hold the greeting up for ever.
  constexpr int max_reads = 64;
  for (int reads = 0; reads < max_reads; ++reads) {
    // Each round drops everything decodable, then reads only what is available; a read error or an
    // empty read ends the loop.
    while (link.decoder.next()) {
    }
    auto read = read_once(link, Waiting::no);
    if (!read || *read == 0) break;
  }
  // Drops the frames completed by the loop's last read.
  while (link.decoder.next()) {
  }
}

Status blit(Link& link, int x, int y, int width, int height, std::span<const std::uint8_t> raw) {
  // An image with no width or no height sends nothing and succeeds.
  if (width <= 0 || height <= 0) return {};
  if (raw.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2) {
    return fail("blit of {}x{} pixels got {} bytes", width, height, raw.size());
  }
  std::vector<std::uint8_t> burst;
  std::vector<std::uint8_t> payload;
  // Columns go in strips of up to 45 pixels, with each row of a strip as one frame: a 100x2 image
  // gives strips at columns 0, 45 and 90 of 45, 45 and 10 pixels, which makes six frames.
  for (int strip = 0; strip < width; strip += static_cast<int>(blit_max_pixels)) {
    const int count = std::min(static_cast<int>(blit_max_pixels), width - strip);
    for (int row = 0; row < height; ++row) {
      payload.clear();
      append_u16(payload, static_cast<std::uint16_t>(x + strip));
      append_u16(payload, static_cast<std::uint16_t>(y + row));
      payload.push_back(static_cast<std::uint8_t>(count));
      // Byte offset of the strip's first pixel in the row-major image, at two bytes per pixel: row
      // 1, strip 45, width 100 gives (100 + 45) * 2 = 290.
      const auto start = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(strip)) * 2;
      payload.insert(payload.end(), raw.begin() + static_cast<std::ptrdiff_t>(start),
                     raw.begin() + static_cast<std::ptrdiff_t>(start + static_cast<std::size_t>(count) * 2));
      auto frame = encode_frame(static_cast<std::uint8_t>(FrameType::blit), payload);
      if (!frame) return std::unexpected(frame.error());
      burst.insert(burst.end(), frame->begin(), frame->end());
    }
  }
  // The timeout is raised for the burst and set back to read_timeout afterwards even when the
  // write fails; a write error is reported ahead of a restore error.
  if (auto longer = link.port->set_timeout(blit_write_timeout); !longer) return longer;
  Status written = link.port->write(burst);
  if (written) written = link.port->flush();
  const auto restored = link.port->set_timeout(read_timeout);
  if (!written) return written;
  return restored;
}

}  // namespace korrimand::link
