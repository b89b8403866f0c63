/*
 * Writes a file to the deck's card as an open, write and close exchange. Each frame must be
 * acknowledged before the next is sent. send_and_await_ack sends one frame, waits for an ack, and
 * wraps failures with the card path. The close frame carries the CRC-32 of all the bytes, appended
 * by append_u32.
 */
#include "link/card_transfer.h"

#include <algorithm>
#include <array>

#include "base/little_endian.h"
#include "link/crc.h"

namespace korrimand::link {
namespace {

// A view over the same characters, without copying; the text must outlive the span.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Once the file is open, a failed send names the card path too: the port's own message alone does
// not say which file was cut short.
enum class SendErrors { as_they_are, with_context };

Status send_and_await_ack(Link& link, FrameType type, std::span<const std::uint8_t> payload,
                          std::chrono::milliseconds timeout, std::string_view context_text,
                          SendErrors send_errors = SendErrors::with_context) {
  // A send failure on the open frame is returned unwrapped; later sends are wrapped. A missing or
  // late ack is always wrapped with the context.
  if (auto sent = send(link, type, payload); !sent) {
    if (send_errors == SendErrors::as_they_are) return sent;
    return fail(wrap(sent.error(), std::string(context_text)));
  }
  auto answer = wait_for(link, FrameType::ack, timeout);
  if (!answer) return fail(wrap(answer.error(), std::string(context_text)));
  return {};
}

}  // namespace

Status write_file(Link& link, std::string_view card_path, std::span<const std::uint8_t> bytes) {
  // Checked before any frame is sent, so a path that is too long touches nothing on the deck.
  if (card_path.size() > max_card_path) return fail("device path {} is too long (max 25 chars)", card_path);
  if (auto opened = send_and_await_ack(link, FrameType::open, as_bytes(card_path), answer_time::ack_after_open,
                                       fmt::format("opening {} on device", card_path), SendErrors::as_they_are);
      !opened) {
    return opened;
  }
  // Example with a max_payload of 96: 200 bytes go as chunks of 96, 96 and 8. Empty bytes send no
  // write frames at all, only the open and the close.
  for (std::size_t at = 0; at < bytes.size(); at += max_payload) {
    const auto chunk = bytes.subspan(at, std::min(max_payload, bytes.size() - at));
    if (auto written = send_and_await_ack(link, FrameType::write, chunk, answer_time::ack_after_write,
                                          fmt::format("writing {}", card_path));
        !written) {
      return written;
    }
  }
  std::vector<std::uint8_t> crc_bytes;
  // The CRC covers all the bytes, not one chunk. For an empty file it is crc32 of nothing.
  append_u32(crc_bytes, crc32(bytes));
  return send_and_await_ack(link, FrameType::close, crc_bytes, answer_time::ack_after_close,
                            fmt::format("closing {} (CRC mismatch?)", card_path));
}

}  // namespace korrimand::link
