// What a local process sends the daemon over the hand-off socket, read as the daemon's end reads a
// client: the bytes that have come so far decoded after every read, until a whole message, a refusal
// or the end. A message it takes encodes back to exactly the bytes it came from; the daemon's event
// for it follows, and a notice is fitted and drawn as its card would be.

#include "daemon/events.h"
#include "daemon/notices.h"
#include "fuzz_input.h"
#include "fuzz_target.h"
#include "handoff/handoff_message.h"
#include "render/live_colours.h"
#include "render/notice_card.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(handoff) {
  FuzzInput input(data, size);
  // The first byte sets the size of each read: 1 to 255 bytes, or the rest as one read (0).
  const std::size_t read_size = input.byte();
  const auto stream = input.rest();

  std::vector<std::uint8_t> received;
  std::size_t at = 0;
  for (;;) {
    const auto decoded = handoff::decode_message(received);
    if (!decoded) return 0;
    if (*decoded) {
      check(handoff::encode_message(**decoded) == received, "a message encodes back to its own bytes");
      const auto event = daemon::event_for(**decoded);
      if (event && event->kind == daemon::EventKind::notify) {
        const auto shown = daemon::shown_notice(event->notice.source, event->notice.text);
        (void)draw_notice_card(make_canvas(notice_card_width, notice_card_height), live_colour::slate, shown.source,
                               shown.text);
      }
      return 0;
    }
    if (at == stream.size()) return 0;  // the client stopped before its message was whole
    const std::size_t piece = read_size == 0 ? stream.size() - at : std::min(read_size, stream.size() - at);
    received.insert(received.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                    stream.begin() + static_cast<std::ptrdiff_t>(at + piece));
    at += piece;
  }
}

}  // namespace korrimand::fuzz
