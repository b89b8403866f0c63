#pragma once
// The deck's logic, as its firmware would run it: frames in and out, the card, the configuration,
// the screen, touches, macros and the keyboard. Fixed buffers, no OS calls: the virtual deck's
// edge (tools/virtual-deck) feeds it bytes, touches and the time, and carries its frames out.
//
// The deck stands for firmware built apart from the companion, so it keeps its own font
// (vdeck/font.h) and tile geometry (vdeck/screen.h) rather than the companion's render and grid
// code: a change on one side then shows up as a difference, which tests/vdeck/deck_geometry_test.cpp
// catches, instead of moving both sides at once. Its frames (deck_frames.cpp), card transfers
// (deck_transfer.cpp) and touches (deck_touch.cpp) are written one file each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/version.h"
#include "compile/config_format.h"
#include "link/frame.h"
#include "vdeck/card.h"
#include "vdeck/config_reader.h"
#include "vdeck/keys.h"
#include "vdeck/screen.h"

namespace korrimand::vdeck {

/// What the deck reports in HELLO_ACK.
struct DeckIdentity {
  std::uint8_t protocol = link::protocol_version;
  std::uint16_t panel_id = 0x9341;
  std::uint16_t width = 320;
  std::uint16_t height = 240;
  std::uint16_t free_ram = 1100;
  Version firmware{0, 2, 1};
  std::uint32_t unit_id = link::no_unit_id;
};

/// Where the deck's log lines go.
class DeckLog {
 public:
  virtual ~DeckLog() = default;
  virtual void line(std::string_view text) = 0;
};

/// Which answer a NAK fault replaces.
enum class NakStage : std::uint8_t { open, write, close, remove };

/// Fault switches for reliability tests; all off by default.
struct Faults {
  std::uint32_t drop_every = 0;     ///< drop every Nth byte received
  std::uint32_t corrupt_frame = 0;  ///< flip the CRC of the Nth frame sent from when it was set
  bool nak_active = false;          ///< answer NAK for `nak_path` at `nak_stage`
  std::array<char, link::max_card_path> nak_path{};
  std::uint8_t nak_path_length = 0;
  NakStage nak_stage = NakStage::open;
  bool ignore_hello = false;        ///< never answer HELLO
  std::uint32_t unplug_after = 0;   ///< the Nth frame received from when it was set is lost in an unplug
};

/// One frame on its way to the PC.
struct OutgoingFrame {
  std::array<std::uint8_t, link::max_frame_size> bytes{};
  std::uint8_t size = 0;
  [[nodiscard]] std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

/// A PC-side press the deck reported.
struct ReportedPress {
  std::uint8_t slot = 0;
  bool hold = false;
  std::uint8_t action = 0;
};

/// The four values of a CALIBRATE frame: a pixel is (raw - origin) * multiplier / 4096.
struct Calibration {
  std::int16_t x_origin = 0;
  std::uint16_t x_multiplier = 0;
  std::int16_t y_origin = 0;
  std::uint16_t y_multiplier = 0;
};

/// The compiled fallback for a panel of that size: what the deck uses until the PC stores a
/// calibration, and how the virtual panel reads touches unless told otherwise.
[[nodiscard]] Calibration fallback_calibration_for(int width, int height);

/// The deck. Large (two configuration buffers and the framebuffer): allocate it on the heap.
/// Not thread-safe; the card and log must outlive it.
class Deck {
 public:
  static constexpr std::size_t config_capacity = 768 * 1024;  ///< the largest file the limits allow fits
  static constexpr std::uint32_t hold_threshold_ms = 500;
  static constexpr std::uint32_t confirm_window_ms = 3000;
  static constexpr std::size_t output_capacity = 64;
  static constexpr std::size_t press_log_capacity = 32;

  Deck(Card& card, DeckLog& log, const DeckIdentity& identity);

  /// Power-up: forgets the session (transfer, touches, strip, palette, accents), loads the card's
  /// configuration and draws the screen. The unit id and calibration survive, as in EEPROM.
  void boot(std::uint64_t now_ms);

  /// Bytes from the PC; every complete frame is handled at once.
  void receive(std::span<const std::uint8_t> bytes, std::uint64_t now_ms);

  /// Runs what waits for time: macro steps, the hold threshold, repeats, the confirm window.
  void tick(std::uint64_t now_ms);

  /// A finger on slot `slot` of the page shown.
  void touch_down(int slot, std::uint64_t now_ms);
  /// The finger lifted.
  void touch_up(std::uint64_t now_ms);
  /// A tap at a screen pixel: reported raw while calibrating, otherwise a tap on the slot there.
  void tap_at(int x, int y, std::uint64_t now_ms);

  /// A RAW TOUCH frame with the caller's payload, as no panel makes it (too short): for trying how the
  /// PC takes a broken report while it calibrates.
  void send_raw_touch_report(std::span<const std::uint8_t> payload);

  /// How the panel turns a pixel into raw readings: those a panel would give that this record
  /// calibrates exactly (the fallback of the panel's size until set).
  void set_touch_model(const Calibration& model) { touch_model_ = model; }

  /// How many HID TEST frames the deck took; the edge presses a real key for each.
  [[nodiscard]] std::uint32_t hid_tests() const { return hid_tests_; }

  /// A PRESS frame with the caller's payload, as no touch makes it (too short, an action id nothing
  /// registered): for trying how the PC takes reports it does not expect.
  void send_press_report(std::span<const std::uint8_t> payload);

  /// The next frame for the PC, oldest first.
  [[nodiscard]] std::optional<OutgoingFrame> next_output();

  /// True once the unplug fault fired; the edge then unplugs and clears it.
  [[nodiscard]] bool unplug_requested() const { return unplug_requested_; }
  void clear_unplug_request() { unplug_requested_ = false; }

  /// The fault switches, to set from the edge.
  Faults& faults() { return faults_; }
  /// Restarts the frame counters of the corrupt and unplug faults.
  void reset_fault_counters();

  // What the deck shows and knows, for the edge's `state` and screenshots.
  [[nodiscard]] const Framebuffer& screen() const { return screen_; }
  [[nodiscard]] const std::optional<ConfigView>& config() const { return config_; }
  [[nodiscard]] std::optional<std::uint8_t> profile() const;
  [[nodiscard]] std::uint8_t page() const { return page_; }
  [[nodiscard]] std::optional<int> armed_slot() const;
  [[nodiscard]] bool armed_hold() const { return armed_hold_; }
  [[nodiscard]] const TypedLog& typed() const { return typed_; }
  [[nodiscard]] std::size_t press_count() const;
  [[nodiscard]] const ReportedPress& press(std::size_t index) const;
  [[nodiscard]] const std::optional<StripContent>& strip() const { return strip_; }
  [[nodiscard]] const Palette& palette() const { return palette_; }
  [[nodiscard]] const DeckIdentity& identity() const { return identity_; }
  /// After a flash: the version the new image carries.
  void set_firmware(Version version) { identity_.firmware = version; }
  [[nodiscard]] bool calibrating() const { return calibrating_; }
  [[nodiscard]] const std::optional<Calibration>& calibration() const { return calibration_; }
  [[nodiscard]] bool macro_running() const { return macro_.active; }
  [[nodiscard]] const link::DecoderCounts& decoder_counts() const { return decoder_.counts(); }

 private:
  struct Transfer {
    bool open = false;
    std::array<char, link::max_card_path> path{};
    std::uint8_t path_length = 0;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    [[nodiscard]] std::string_view path_text() const { return {path.data(), path_length}; }
  };
  struct MacroRun {
    bool active = false;
    std::uint16_t next = 0;
    std::uint16_t end = 0;
    int slot = 0;
    bool hold = false;
    std::uint64_t resume_at = 0;
  };
  struct TouchState {
    bool down = false;
    int slot = 0;
    std::uint64_t down_at = 0;
    bool hold_fired = false;
    bool repeating = false;
    bool key_held = false;
    card::ActionCode repeat_chord;
    std::uint32_t period_ms = 0;
    std::uint64_t next_repeat = 0;
  };

  void handle(const link::Frame& frame, std::uint64_t now_ms);
  void send(link::FrameType type, std::span<const std::uint8_t> payload = {});
  void send_showing();
  void answer(bool ok) { send(ok ? link::FrameType::ack : link::FrameType::nak); }
  bool fault_naks(std::string_view path, NakStage stage) const;

  void on_hello();
  void on_strip(std::span<const std::uint8_t> payload);
  void on_show(std::span<const std::uint8_t> payload);
  void on_blit(std::span<const std::uint8_t> payload);
  void on_tile_accent(std::span<const std::uint8_t> payload);
  void on_open(std::span<const std::uint8_t> payload);
  void on_write(std::span<const std::uint8_t> payload);
  void on_close(std::span<const std::uint8_t> payload);
  void on_delete(std::span<const std::uint8_t> payload);
  void on_reload();
  void on_calibrate(std::span<const std::uint8_t> payload);
  void on_palette(std::span<const std::uint8_t> payload);
  void on_unit_id(std::span<const std::uint8_t> payload);
  void on_hid_test(std::uint64_t now_ms);

  /// Loads CONFIG.BIN into the spare buffer and makes it current; the reason when refused.
  Status load_config();
  void forget_touches();
  void go_to(std::size_t profile, std::size_t page);
  void fire(int slot, bool hold, card::ActionCode code, std::uint64_t now_ms);
  void run(int slot, bool hold, card::ActionCode code, std::uint64_t now_ms);
  void run_macro(std::uint64_t now_ms);
  void start_repeat(int slot, std::uint64_t now_ms, std::uint8_t period);
  void type(TypedKey::What what, card::ActionCode chord, std::uint64_t at_ms);
  void report_press(int slot, bool hold, std::uint8_t action);
  void disarm();

  void draw_all();
  void draw_tiles();
  void draw_tile(int slot);
  void draw_gutter(int slot);
  void logf(std::string_view text);

  Card& card_;
  DeckLog& log_;
  DeckIdentity identity_;
  link::FrameDecoder decoder_;
  Faults faults_;
  std::uint64_t bytes_received_ = 0;
  std::uint32_t frames_sent_since_fault_ = 0;
  std::uint32_t frames_received_since_fault_ = 0;
  bool unplug_requested_ = false;

  std::array<OutgoingFrame, output_capacity> output_{};
  std::size_t output_first_ = 0;
  std::size_t output_count_ = 0;

  std::array<std::array<std::uint8_t, config_capacity>, 2> config_buffers_{};
  std::size_t active_buffer_ = 0;
  std::optional<ConfigView> config_;
  std::uint8_t profile_ = 0;
  std::uint8_t page_ = 0;

  Transfer transfer_;
  MacroRun macro_;
  TouchState touch_;
  bool armed_ = false;
  int armed_slot_ = 0;
  bool armed_hold_ = false;
  std::uint64_t armed_until_ = 0;

  TypedLog typed_;
  std::array<ReportedPress, press_log_capacity> presses_{};
  std::size_t press_total_ = 0;

  Framebuffer screen_;
  std::optional<StripContent> strip_;
  Palette palette_;
  std::array<Rgb565, 16> accents_{};
  bool calibrating_ = false;
  std::optional<Calibration> calibration_;
  Calibration touch_model_;
  std::uint32_t hid_tests_ = 0;
  std::uint64_t now_ms_ = 0;
};

}  // namespace korrimand::vdeck
