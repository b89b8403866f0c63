/*
 * Starts watching left Control before sending HID TEST, so an early press is caught. It then polls
 * every 10 ms until the key is seen or 1.5 s pass, waits for the deck's ack while ignoring its
 * outcome, and returns whether the key went down.
 */
#include "selftest/hid_test.h"

#include <thread>

#include "platform/key_watch.h"

namespace korrimand {

Result<bool> hid_test(link::Link& deck) {
  auto watch = platform::watch_left_control();
  if (!watch) return fail(wrap(watch.error(), "no keystroke could be watched"));
  if (auto sent = link::send(deck, link::FrameType::hid_test); !sent) return std::unexpected(sent.error());
  const auto deadline = std::chrono::steady_clock::now() + hid_watch_time;
  bool seen = (*watch)->seen_down();
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(hid_watch_period);
    seen = (*watch)->seen_down();
  }
  (void)link::wait_for(deck, link::FrameType::ack, hid_ack_time);
  return seen;
}

}  // namespace korrimand
