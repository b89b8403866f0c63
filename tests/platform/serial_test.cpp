#include "platform/serial.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/deck_line.h"
#include "platform/wait.h"

namespace korrimand::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

Bytes read_some(DeckLine& pty, std::size_t want) {
  Bytes got;
  const auto deadline = std::chrono::steady_clock::now() + 1s;
  while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
    std::uint8_t chunk[64];
    auto n = pty.read(chunk);
    if (n && *n > 0) got.insert(got.end(), chunk, chunk + *n);
    else std::this_thread::sleep_for(1ms);
  }
  return got;
}

class VirtualSerial : public testing::Test {
 protected:
  void SetUp() override {
    auto made = open_deck_line();
    ASSERT_TRUE(made.has_value()) << made.error().render();
    pty = std::move(*made);
  }
  std::unique_ptr<DeckLine> pty;
};

TEST_F(VirtualSerial, CarriesBytesBothWaysUnchanged) {
  auto port = open_serial_port(pty->device(), {});
  ASSERT_TRUE(port.has_value()) << port.error().render();
  // Every byte value, including the ones a cooked terminal would translate.
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE((*port)->write(all));
  ASSERT_TRUE((*port)->flush());
  EXPECT_EQ(read_some(*pty, all.size()), all);

  ASSERT_TRUE(pty->write(all));
  Bytes back;
  while (back.size() < all.size()) {
    std::uint8_t chunk[300];
    auto n = (*port)->read(chunk);
    ASSERT_TRUE(n.has_value()) << n.error().render();
    ASSERT_GT(*n, 0u);
    back.insert(back.end(), chunk, chunk + *n);
  }
  EXPECT_EQ(back, all);
}

TEST_F(VirtualSerial, ReadTimesOutWithNothingAndDtrIsNoError) {
  auto port = open_serial_port(pty->device(), {115200, 30ms, true});
  ASSERT_TRUE(port.has_value());
  std::uint8_t chunk[16];
  const auto start = std::chrono::steady_clock::now();
  auto n = (*port)->read(chunk);
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(*n, 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
  EXPECT_TRUE((*port)->set_dtr(false));
  EXPECT_TRUE((*port)->set_timeout(2000ms));
}

// Two openers of one deck would each take the other's answers; the second is turned away at once,
// and the port is free again once the first lets go.
TEST_F(VirtualSerial, APortIsOpenInOneHolderAtATime) {
  auto first = open_serial_port(pty->device(), {});
  ASSERT_TRUE(first.has_value()) << first.error().render();
  const auto second = open_serial_port(pty->device(), {});
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().render(), "the port is in use by another program");
  first->reset();
  const auto third = open_serial_port(pty->device(), {});
  EXPECT_TRUE(third.has_value()) << third.error().render();
}

TEST_F(VirtualSerial, TheDeckSideSeesTheLineRate) {
  EXPECT_EQ(pty->line_rate(), 115200u);
  auto port = open_serial_port(pty->device(), {1200, 200ms, true});
  ASSERT_TRUE(port.has_value());
  EXPECT_EQ(pty->line_rate(), 1200u);
}

TEST_F(VirtualSerial, ErrorsNameThePort) {
  auto port = open_serial_port(pty->device(), {});
  ASSERT_TRUE(port.has_value());
  const std::string device = pty->device();
  pty.reset();  // the board is unplugged
  std::uint8_t chunk[16];
  auto n = (*port)->read(chunk);
  ASSERT_FALSE(n.has_value());
  EXPECT_EQ(n.error().render(), "reading " + device + ": the device went away");
}

// A deck that stops taking bytes: the port's writes time out (the daemon counts those as a busy deck,
// not a lost one), across a reopen of the port, and go through again once it is let go. The block is
// larger than any line's buffer; what of it the line did take before it filled is not lost.
TEST_F(VirtualSerial, AHeldDeckTakesNothingUntilLetGo) {
  const Bytes frame{0xAA, 0x02, 0x01, 0x00, 0x42, 0x17};
  Bytes block(256 * 1024);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  const std::string tail = " of " + std::to_string(block.size()) + " bytes";
  ASSERT_TRUE(pty->hold_other_side(true));
  Bytes taken;
  for (int opening = 0; opening < 2; ++opening) {
    auto port = open_serial_port(pty->device(), {115200, 30ms, true});
    ASSERT_TRUE(port.has_value()) << port.error().render();
    const auto written = (*port)->write(block);
    ASSERT_FALSE(written.has_value()) << opening;
    const std::string said = written.error().render();
    const std::string prefix = "writing " + pty->device() + ": timed out after ";
    ASSERT_TRUE(said.starts_with(prefix) && said.ends_with(tail)) << said;
    EXPECT_TRUE(is_write_timeout(written.error()));
    const std::size_t sent = std::stoul(said.substr(prefix.size()));
    ASSERT_LT(sent, block.size());
    taken.insert(taken.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(sent));
  }
  std::uint8_t chunk[16];
  EXPECT_EQ(pty->read(chunk), std::size_t{0});

  ASSERT_TRUE(pty->hold_other_side(false));
  auto port = open_serial_port(pty->device(), {115200, 30ms, true});
  ASSERT_TRUE(port.has_value()) << port.error().render();
  ASSERT_TRUE((*port)->write(frame));
  taken.insert(taken.end(), frame.begin(), frame.end());
  EXPECT_EQ(read_some(*pty, taken.size()), taken);
}

// The port list passes over a registered line whose deck has gone.
TEST_F(VirtualSerial, TheLineIsThereWhileTheDeckHoldsIt) {
  const std::string device = pty->device();
  EXPECT_TRUE(serial_device_exists(device));
  {
    auto port = open_serial_port(device, {});
    ASSERT_TRUE(port.has_value()) << port.error().render();
    EXPECT_TRUE(serial_device_exists(device));
  }
  pty.reset();
  EXPECT_FALSE(serial_device_exists(device));
  EXPECT_FALSE(open_serial_port(device, {}).has_value());
}

// A name read before its deck re-enumerated must not open the line opened next (which, at 1200 baud,
// would restart that other deck into its bootloader).
TEST_F(VirtualSerial, AGoneLinesNameNeverReachesALaterLine) {
  const std::string gone = pty->device();
  pty.reset();
  auto later = open_deck_line();
  ASSERT_TRUE(later.has_value()) << later.error().render();
  EXPECT_NE((*later)->device(), gone);
  EXPECT_FALSE(open_serial_port(gone, {}).has_value());
}

// The deck's loop sleeps in wait_any until the other side writes; a quiet line does not wake it.
TEST_F(VirtualSerial, TheDeckSideWakesAWaitOnlyForInput) {
  auto quiet = open_deck_line();
  ASSERT_TRUE(quiet.has_value()) << quiet.error().render();
  auto port = open_serial_port(pty->device(), {});
  ASSERT_TRUE(port) << port.error().render();
  const std::array<const Waitable*, 3> sources = {quiet->get(), pty.get(), nullptr};
  const auto waited = [&](std::chrono::microseconds timeout) {
    auto ready = wait_any(sources, timeout);
    EXPECT_TRUE(ready.has_value()) << ready.error().render();
    return ready.value_or(ReadySources(sources.size()));
  };
  EXPECT_EQ(waited(1ms), (ReadySources{false, false, false}));
  const std::array<std::uint8_t, 3> bytes = {1, 2, 3};
  ASSERT_TRUE((*port)->write(bytes));
  EXPECT_EQ(waited(10s), (ReadySources{false, true, false}));
  // Ready until the bytes are read, and no longer.
  EXPECT_EQ(waited(1ms), (ReadySources{false, true, false}));
  EXPECT_EQ(read_some(*pty, 3), Bytes(bytes.begin(), bytes.end()));
  EXPECT_EQ(waited(1ms), (ReadySources{false, false, false}));
}

}  // namespace
}  // namespace korrimand::platform
