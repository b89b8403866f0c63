/*
 * Checks `wait_any` on POSIX. A serial port opened on a `DeckLine`'s device becomes ready only
 * after the line writes to it. A stop signal raised before the wait still ends the wait at once,
 * with no source ready.
 */
#include "platform/wait.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>

#include "platform/deck_line.h"
#include "platform/serial.h"
#include "platform/stop_signals.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

// Records a failure and returns null when no `DeckLine` opens; callers assert on the pointer.
std::unique_ptr<DeckLine> new_terminal() {
  auto made = open_deck_line();
  EXPECT_TRUE(made.has_value()) << made.error().render();
  return made ? std::move(*made) : nullptr;
}

// When `wait_any` fails, the failure is recorded and an all-false result sized to the sources is
// returned, so callers can still compare values.
ReadySources wait_for(std::span<const Waitable* const> sources, std::chrono::microseconds timeout) {
  auto ready = wait_any(sources, timeout);
  EXPECT_TRUE(ready.has_value()) << ready.error().render();
  return ready.value_or(ReadySources(sources.size()));
}

TEST(WaitAny, ASerialPortIsReadyOnceTheOtherSideWrote) {
  auto deck = new_terminal();
  ASSERT_TRUE(deck);
  auto port = open_serial_port(deck->device(), {});
  ASSERT_TRUE(port) << port.error().render();
  const std::array<const Waitable*, 1> sources = {(*port)->waitable()};
  ASSERT_NE(sources[0], nullptr);
  // Nothing written yet, so a 1 ms wait times out with the port not ready.
  EXPECT_EQ(wait_for(sources, 1ms), ReadySources{false});
  const std::array<std::uint8_t, 1> answer = {0x83};
  ASSERT_TRUE(deck->write(answer));
  EXPECT_EQ(wait_for(sources, 10s), ReadySources{true});
}

TEST(WaitAny, AStopSignalWakesItEvenWhenItCameBeforeTheWait) {
  auto quiet = new_terminal();
  ASSERT_TRUE(quiet);
  ASSERT_TRUE(catch_stop_signals());
  EXPECT_FALSE(stop_requested());
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(stop_requested());
  // The timeout is far beyond the test's limit: only the signal's wake-up can end this wait.
  const std::array<const Waitable*, 1> sources = {quiet.get()};
  // The terminal is never written to, so it stays not ready; the wait returns only because of the
  // signal raised earlier.
  EXPECT_EQ(wait_for(sources, 1000s), ReadySources{false});
}

}  // namespace
}  // namespace korrimand::platform
