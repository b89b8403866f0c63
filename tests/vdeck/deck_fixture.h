/*
 * A test fixture that runs a Deck over an in-memory card, collects its log lines and winds a clock
 * by hand. Frames go in through link::encode_frame and receive. drain() then decodes everything
 * the deck has queued into Sent values, so tests compare replies as plain type and payload pairs.
 */
#pragma once
// A deck with an in-memory card, driven by frames, touches and a hand-wound clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/crc.h"
#include "link/frame.h"
#include "support/config_builder.h"
#include "support/memory_card.h"
#include "vdeck/deck.h"

namespace korrimand::vdeck {

using Bytes = std::vector<std::uint8_t>;

struct Sent {
  std::uint8_t type;
  Bytes payload;
  bool operator==(const Sent&) const = default;
};

// gtest uses this in failure messages; std::hex stays set on the stream, so the payload bytes
// print in hex too.
inline void PrintTo(const Sent& sent, std::ostream* out) {
  *out << "frame 0x" << std::hex << int(sent.type) << " [";
  for (auto b : sent.payload) *out << ' ' << int(b);
  *out << " ]";
}

class CollectedLog final : public DeckLog {
 public:
  std::vector<std::string> lines;
  void line(std::string_view text) override { lines.emplace_back(text); }
};

class DeckFixture : public testing::Test {
 protected:
  test::MemoryCard card;
  CollectedLog log;
  // Held by pointer so a test can swap in a deck with another DeckIdentity.
  std::unique_ptr<Deck> deck = std::make_unique<Deck>(card, log, DeckIdentity{});
  std::uint64_t now = 1000;

  void put_config(const test::TestConfig& config) {
    card.files[std::string(card::config_card_path)] = test::build_config(config);
  }

  /// Boots with the configuration on the card, and forgets the log of the boot.
  void boot_with(const test::TestConfig& config) {
    put_config(config);
    deck->boot(now);
    log.lines.clear();
  }

  // A fresh decoder on each call: every queued output frame is fed first, then all complete ones
  // are decoded.
  std::vector<Sent> drain() {
    std::vector<Sent> sent;
    link::FrameDecoder decoder;
    while (auto frame = deck->next_output()) decoder.feed(frame->view());
    while (auto frame = decoder.next()) sent.push_back({frame->type, Bytes(frame->payload().begin(), frame->payload().end())});
    return sent;
  }

  std::vector<Sent> exchange(link::FrameType type, const Bytes& payload = {}) {
    auto bytes = link::encode_frame(static_cast<std::uint8_t>(type), payload);
    EXPECT_TRUE(bytes.has_value());
    deck->receive(*bytes, now);
    return drain();
  }

  std::vector<Sent> tap(int slot) {
    // Down and up at the same moment, well under the hold threshold, so the touch counts as a tap.
    deck->touch_down(slot, now);
    deck->touch_up(now);
    return drain();
  }

  void advance(std::uint64_t ms) {
    now += ms;
    // tick sees only the final time, not each millisecond in between.
    deck->tick(now);
  }

  std::vector<std::string> typed() const {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < deck->typed().size(); ++i) keys.push_back(describe(deck->typed().at(i)));
    return keys;
  }

  static Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
  // Least significant byte first: 0x01020304 becomes 4, 3, 2, 1.
  static Bytes u32_le(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 24)};
  }
  static Sent ack() { return {0x83, {}}; }
  static Sent nak() { return {0x84, {}}; }
  static Sent showing(std::uint8_t profile, std::uint8_t page) { return {0x85, {profile, page}}; }
};

}  // namespace korrimand::vdeck
