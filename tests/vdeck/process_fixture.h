/*
 * PortPeer pairs an opened serial port with a frame decoder for sending frames and waiting for
 * them. VirtualDeckProcess owns the runtime and scratch folders, starts the deck child with its
 * output in deck.out, and hands out peers. A test calls start first, then connect and ctl. connect
 * waits for the registry entry of the product matching the baud. ctl addresses the deck through
 * the name member, so changing name redirects later calls.
 */
#pragma once
// Runs korrimand-virtual-deck as a separate process with a private runtime folder and card, talks
// frames to its pseudo-terminal and commands to its control socket through `ctl`.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/frame.h"
#include "platform/child_process.h"
#include "platform/serial.h"
#include "ports/virtual_ports.h"
#include "support/scoped_runtime.h"
#include "support/virtual_deck.h"

namespace korrimand::vdeck {

using namespace std::chrono_literals;

/// The companion's end of the link, reduced to what the tests need.
struct PortPeer {
  std::unique_ptr<platform::SerialPort> port;
  link::FrameDecoder decoder;

  void send(link::FrameType type, const std::vector<std::uint8_t>& payload = {}) {
    auto bytes = link::encode_frame(static_cast<std::uint8_t>(type), payload);
    // ASSERT in a void function returns from send only, so the caller keeps running after a failed
    // encode or write.
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(port->write(*bytes));
  }

  /// The next frame of `type`, skipping others, within `limit`.
  std::optional<link::Frame> wait_for(link::FrameType type, std::chrono::milliseconds limit = 2000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      // Frames already decoded are drained first, and frames of other types are dropped here, so a
      // later wait_for cannot find them.
      while (auto frame = decoder.next()) {
        if (frame->type == static_cast<std::uint8_t>(type)) return frame;
      }
      std::uint8_t chunk[256];
      auto got = port->read(chunk);
      // A failed read ends the wait at once; a read that returns zero bytes just loops until the
      // deadline.
      if (!got) return std::nullopt;
      decoder.feed(std::span<const std::uint8_t>(chunk, *got));
    }
    return std::nullopt;
  }
};

class VirtualDeckProcess : public testing::Test {
 protected:
  test::ScopedRuntimeDir runtime;
  test::ScratchDir scratch;
  std::unique_ptr<platform::ChildProcess> deck;
  std::string name = "test-deck";

  std::filesystem::path card() const { return scratch.path() / "card"; }

  void start(std::vector<std::string> extra = {}) {
    auto started = test::start_virtual_deck(name, card(), extra, scratch.path() / "deck.out");
    ASSERT_TRUE(started.has_value()) << started.error().render();
    deck = std::move(*started);
  }

  std::optional<ports::VirtualPortEntry> wait_for_entry(std::uint16_t product, std::chrono::milliseconds limit = 5000ms,
                                                           const std::string& other_than = "") {
    return test::wait_for_port(name, product, limit, other_than);
  }

  PortPeer connect(std::uint32_t baud = 115200) {
    // 57600 baud is taken as talking to the bootloader, so it waits for that product's entry; any
    // other baud waits for the sketch's.
    auto entry = wait_for_entry(baud == 57600 ? test::bootloader_product : test::sketch_product);
    EXPECT_TRUE(entry.has_value());
    // Reads give up after 50 ms, which sets how often wait_for gets to check its deadline.
    auto port = platform::open_serial_port(entry ? entry->device : "/dev/null", {baud, 50ms, true});
    EXPECT_TRUE(port.has_value()) << (port ? "" : port.error().render());
    return PortPeer{port ? std::move(*port) : nullptr, {}};
  }

  /// Runs `korrimand-virtual-deck ctl <name> words...`.
  test::CtlResult ctl(const std::vector<std::string>& words) { return test::deck_ctl(name, words); }

  std::string deck_output() const { return read_text(scratch.path() / "deck.out"); }

  static std::string read_text(const std::filesystem::path& path) { return test::read_text(path); }
};

}  // namespace korrimand::vdeck
