// The virtual deck's side of the link: what the PC sends (raw bytes, or whole frames with a right CRC
// so that every handler behind the decoder is reached), the clock, and the touches and reports the
// edge hands it, on a card holding the starter profiles' configuration and faces. Every frame the deck
// sends back must be one well-formed frame.

#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "link/frame.h"
#include "starters.h"
#include "vdeck/deck.h"

namespace korrimand::fuzz {

namespace {

class QuietLog final : public vdeck::DeckLog {
 public:
  void line(std::string_view) override {}
};

using Files = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

const Files& starter_card() {
  static const auto files = [] {
    Files card;
    const auto& compiled = compiled_starters();
    card[std::string(card::config_card_path)] = compiled.image;
    for (const auto& icon : compiled.icons) card[card::icon_card_path(icon.id)] = icon.raw;
    return card;
  }();
  return files;
}

// The starter card, read-only and shared, under the run's own writes and removals: copying its 400 KB
// of faces for every input cost more than the deck's work on most of them.
class OverlayCard final : public vdeck::Card {
 public:
  bool begin_write(std::string_view path) override {
    pending_path_ = std::string(path);
    pending_.clear();
    writing_ = true;
    return true;
  }
  bool append(std::span<const std::uint8_t> bytes) override {
    if (!writing_) return false;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    return true;
  }
  bool commit() override {
    if (!writing_) return false;
    changed_[pending_path_] = pending_;
    writing_ = false;
    return true;
  }
  void abort() override { writing_ = false; }
  bool remove(std::string_view path) override {
    if (file(path) == nullptr) return false;
    changed_[std::string(path)] = std::nullopt;
    return true;
  }
  std::optional<std::uint32_t> size(std::string_view path) override {
    const auto* bytes = file(path);
    if (bytes == nullptr) return std::nullopt;
    return static_cast<std::uint32_t>(bytes->size());
  }
  std::optional<std::size_t> read(std::string_view path, std::uint32_t offset, std::span<std::uint8_t> into) override {
    const auto* bytes = file(path);
    if (bytes == nullptr) return std::nullopt;
    if (offset >= bytes->size()) return std::size_t{0};
    const std::size_t count = std::min(into.size(), bytes->size() - offset);
    std::copy_n(bytes->begin() + offset, count, into.begin());
    return count;
  }

 private:
  const std::vector<std::uint8_t>* file(std::string_view path) const {
    if (const auto found = changed_.find(path); found != changed_.end())
      return found->second ? &*found->second : nullptr;
    const auto found = starter_card().find(path);
    return found == starter_card().end() ? nullptr : &found->second;
  }

  std::map<std::string, std::optional<std::vector<std::uint8_t>>, std::less<>> changed_;
  std::string pending_path_;
  std::vector<std::uint8_t> pending_;
  bool writing_ = false;
};

void check_output(vdeck::Deck& deck) {
  while (const auto sent = deck.next_output()) {
    link::FrameDecoder decoder;
    decoder.feed(sent->view());
    const auto frame = decoder.next();
    check(frame && decoder.buffered() == 0 && decoder.counts().skipped_bytes == 0,
          "every frame the deck sends is one well-formed frame");
  }
}

}  // namespace

KORRIMAND_FUZZ_TARGET(vdeck) {
  FuzzInput input(data, size);
  OverlayCard card;
  QuietLog log;
  // The deck is 1.7 MB: made afresh on the heap for every input, the pages the allocator maps and
  // clears for it cost more than most inputs' own work, so it is made in the same place each time.
  alignas(vdeck::Deck) static std::byte place[sizeof(vdeck::Deck)];
  struct Unmake {
    void operator()(vdeck::Deck* made) const { made->~Deck(); }
  };
  const std::unique_ptr<vdeck::Deck, Unmake> deck(new (place) vdeck::Deck(card, log, vdeck::DeckIdentity{}));
  std::uint64_t now = 1000;
  deck->boot(now);
  while (!input.empty()) {
    switch (input.byte() % 8) {
      case 0:
        deck->receive(input.bytes(input.byte()), now);
        break;
      case 1: {
        const std::uint8_t type = input.byte();
        const auto payload = input.bytes(input.byte() % (link::max_payload + 1));
        std::array<std::uint8_t, link::max_frame_size> frame{};
        const std::size_t frame_size = link::encode_frame(type, payload, frame);
        deck->receive(std::span<const std::uint8_t>(frame.data(), frame_size), now);
        break;
      }
      case 2:
        now += input.u16();
        deck->tick(now);
        break;
      case 3:
        deck->touch_down(input.byte(), now);
        break;
      case 4:
        deck->touch_up(now);
        break;
      case 5: {
        const int x = input.u16();
        deck->tap_at(x, input.u16(), now);
        break;
      }
      case 6: {
        // `ctl report` and `ctl raw`: 1 to 96 bytes.
        const bool press = (input.byte() & 1) != 0;
        const auto payload = input.bytes(1 + input.byte() % link::max_payload);
        if (press)
          deck->send_press_report(payload);
        else
          deck->send_raw_touch_report(payload);
        break;
      }
      case 7:
        if (deck->unplug_requested()) {
          deck->clear_unplug_request();
          deck->boot(now);
        }
        break;
    }
    check_output(*deck);
  }
  return 0;
}

}  // namespace korrimand::fuzz
