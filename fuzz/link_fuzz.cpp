// The PC's side of the link: whatever the deck sends, as the companion reads it through its port
// while greeting the deck (HELLO_ACK and the protocol check), while writing a file to its card
// (ACK and NAK among other frames), while calibrating (RAW TOUCH readings through the axis fits), and
// in the daemon's reading step (SHOWING pages, PRESS reports looked up among the starter profiles'
// actions). The deck's bytes come as raw reads, whole frames with a right CRC, or reads that find
// nothing; once they run out the port fails, as an unplugged deck's does, which ends every wait.

#include <deque>
#include <memory>

#include "calib/calib.h"
#include "daemon/press.h"
#include "fuzz_input.h"
#include "fuzz_target.h"
#include "link/card_transfer.h"
#include "link/handshake.h"
#include "link/link.h"
#include "starters.h"

namespace korrimand::fuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;

class ScriptedPort final : public platform::SerialPort {
 public:
  explicit ScriptedPort(std::deque<Bytes> reads) : reads_(std::move(reads)) {}

  const std::string& name() const override { return name_; }
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    if (reads_.empty()) return fail("reading {}: the deck went away", name_);
    return take(into);
  }
  // An empty read stands for a pause: only what comes before it has already arrived.
  Result<std::size_t> read_available(std::span<std::uint8_t> into) override {
    if (reads_.empty() || reads_.front().empty()) return std::size_t{0};
    return take(into);
  }
  Status write(std::span<const std::uint8_t>) override { return {}; }
  Status flush() override { return {}; }
  Status set_timeout(std::chrono::milliseconds) override { return {}; }
  Status set_dtr(bool) override { return {}; }

 private:
  std::size_t take(std::span<std::uint8_t> into) {
    Bytes& chunk = reads_.front();
    const std::size_t count = std::min(into.size(), chunk.size());
    std::copy_n(chunk.begin(), count, into.begin());
    chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    if (chunk.empty()) reads_.pop_front();
    return count;
  }

  std::string name_ = "/dev/fuzz";
  std::deque<Bytes> reads_;
};

std::deque<Bytes> deck_reads(FuzzInput& input) {
  std::deque<Bytes> reads;
  while (!input.empty()) {
    switch (input.byte() % 3) {
      case 0: {
        const auto bytes = input.bytes(input.byte());
        reads.emplace_back(bytes.begin(), bytes.end());
        break;
      }
      case 1: {
        const std::uint8_t type = input.byte();
        const auto payload = input.bytes(input.byte() % (link::max_payload + 1));
        auto frame = link::encode_frame(type, payload);
        reads.push_back(std::move(*frame));
        break;
      }
      case 2:
        reads.emplace_back();
        break;
    }
  }
  return reads;
}

void daemon_reading(link::Link& deck) {
  daemon::DaemonState state;
  state.compiled.profiles = starter_profiles_read();
  state.compiled.config = compiled_starters();
  state.current_profile = 0;
  for (;;) {
    auto frames = link::poll(deck);
    if (!frames) return;
    for (const auto& frame : *frames) {
      const auto payload = frame.payload();
      // As the reading step takes them: a page report's second byte, a press's slot and action id.
      if (frame.type == static_cast<std::uint8_t>(link::FrameType::showing) && payload.size() >= 2) {
        state.current_page = payload[1];
      }
      if (frame.type == static_cast<std::uint8_t>(link::FrameType::press) && payload.size() >= 4) {
        (void)daemon::action_for_press(state, payload[1], payload[3]);
      }
    }
  }
}

}  // namespace

KORRIMAND_FUZZ_TARGET(link) {
  FuzzInput input(data, size);
  const std::uint8_t scenario = input.byte() % 4;
  auto deck = link::make_link(std::make_unique<ScriptedPort>(deck_reads(input)));
  switch (scenario) {
    case 0:
      (void)link::hello(deck);
      break;
    case 1: {
      const Bytes face(700, 0x5A);  // eight WRITE frames
      (void)link::write_file(deck, "/DECK/ICONS/0000.RAW", face);
      break;
    }
    case 2:
      (void)calib::calibrate_panel(deck, 320, 240);
      break;
    case 3:
      daemon_reading(deck);
      break;
  }
  return 0;
}

}  // namespace korrimand::fuzz
