#include "vdeck/deck.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/little_endian.h"
#include "link/crc.h"

namespace korrimand::vdeck {
namespace {

using card::ActionCode;
using card::ActionKind;
using link::FrameType;

constexpr Rgb565 black = 0;
constexpr Rgb565 empty_tile_colour = rgb565(0x28, 0x2C, 0x38);
constexpr Rgb565 message_colour = rgb565(0xEC, 0xF0, 0xF8);
constexpr std::size_t max_face_width = 160;

std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

Deck::Deck(Card& card, DeckLog& log, const DeckIdentity& identity)
    : card_(card), log_(log), identity_(identity), palette_(default_palette()) {}

void Deck::logf(std::string_view text) { log_.line(text); }

void Deck::boot(std::uint64_t now_ms) {
  now_ms_ = now_ms;
  decoder_.clear();
  if (transfer_.open) card_.abort();
  transfer_ = {};
  forget_touches();
  strip_.reset();
  palette_ = default_palette();
  accents_.fill(0);
  calibrating_ = false;
  config_.reset();
  profile_ = 0;
  page_ = 0;
  // The places the PC paints on the strip start out in the strip's colour.
  fill_rect(screen_, {0, tile_area_height, screen_width, screen_height - tile_area_height}, palette_.accent());
  if (card_.size(card::config_card_path)) {
    if (auto loaded = load_config(); !loaded) logf(fmt::format("CONFIG.BIN refused: {}", loaded.error().render()));
  } else {
    logf("no /DECK/CONFIG.BIN on the card");
  }
  draw_all();
}

void Deck::reset_fault_counters() {
  frames_sent_since_fault_ = 0;
  frames_received_since_fault_ = 0;
}

// ---- frames ----

void Deck::receive(std::span<const std::uint8_t> bytes, std::uint64_t now_ms) {
  now_ms_ = now_ms;
  std::array<std::uint8_t, link::FrameDecoder::max_read> kept{};
  while (!bytes.empty() && !unplug_requested_) {
    std::size_t count = 0;
    const std::size_t piece = std::min(bytes.size(), kept.size());
    for (std::size_t i = 0; i < piece; ++i) {
      ++bytes_received_;
      if (faults_.drop_every != 0 && bytes_received_ % faults_.drop_every == 0) continue;
      kept[count++] = bytes[i];
    }
    bytes = bytes.subspan(piece);
    decoder_.feed(std::span<const std::uint8_t>(kept.data(), count));
    while (auto frame = decoder_.next()) {
      if (faults_.unplug_after != 0 && ++frames_received_since_fault_ >= faults_.unplug_after) {
        // The cable comes out as this frame arrives: it is lost, and nothing more is read.
        faults_.unplug_after = 0;
        unplug_requested_ = true;
        logf("unplugged by the fault switch");
        return;
      }
      handle(*frame, now_ms);
    }
  }
}

void Deck::handle(const link::Frame& frame, std::uint64_t now_ms) {
  const auto payload = frame.payload();
  switch (static_cast<FrameType>(frame.type)) {
    case FrameType::hello: on_hello(); break;
    case FrameType::strip: on_strip(payload); break;
    case FrameType::show: on_show(payload); break;
    case FrameType::blit: on_blit(payload); break;
    case FrameType::tile_accent: on_tile_accent(payload); break;
    case FrameType::open: on_open(payload); break;
    case FrameType::write: on_write(payload); break;
    case FrameType::close: on_close(payload); break;
    case FrameType::remove: on_delete(payload); break;
    case FrameType::reload: on_reload(); break;
    case FrameType::calibrate: on_calibrate(payload); break;
    case FrameType::palette: on_palette(payload); break;
    case FrameType::unit_id: on_unit_id(payload); break;
    case FrameType::hid_test: on_hid_test(now_ms); break;
    default: logf(fmt::format("frame type 0x{:02X} ignored", frame.type)); break;
  }
}

void Deck::send(FrameType type, std::span<const std::uint8_t> payload) {
  OutgoingFrame frame;
  frame.size = static_cast<std::uint8_t>(link::encode_frame(static_cast<std::uint8_t>(type), payload, frame.bytes));
  if (faults_.corrupt_frame != 0 && ++frames_sent_since_fault_ == faults_.corrupt_frame) {
    frame.bytes[frame.size - 1U] ^= 0xFF;
    faults_.corrupt_frame = 0;
    logf(fmt::format("corrupted the CRC of frame 0x{:02X} (fault switch)", static_cast<unsigned>(type)));
  }
  if (output_count_ == output_capacity) {
    logf("output queue full: a frame was dropped");
    return;
  }
  output_[(output_first_ + output_count_++) % output_capacity] = frame;
}

std::optional<OutgoingFrame> Deck::next_output() {
  if (output_count_ == 0) return std::nullopt;
  const OutgoingFrame frame = output_[output_first_];
  output_first_ = (output_first_ + 1) % output_capacity;
  --output_count_;
  return frame;
}

void Deck::send_showing() {
  const std::array<std::uint8_t, 2> payload = {config_ ? profile_ : link::showing_nothing_loaded, config_ ? page_ : std::uint8_t{0}};
  send(FrameType::showing, payload);
}

bool Deck::fault_naks(std::string_view path, NakStage stage) const {
  return faults_.nak_active && faults_.nak_stage == stage &&
         path == std::string_view(faults_.nak_path.data(), faults_.nak_path_length);
}

void Deck::on_hello() {
  if (faults_.ignore_hello) {
    logf("HELLO ignored (fault switch)");
    return;
  }
  const DeckIdentity& id = identity_;
  const std::array<std::uint8_t, link::hello_ack_size> payload = {
      id.protocol,
      static_cast<std::uint8_t>(id.panel_id & 0xFF), static_cast<std::uint8_t>(id.panel_id >> 8),
      static_cast<std::uint8_t>(id.width & 0xFF), static_cast<std::uint8_t>(id.width >> 8),
      static_cast<std::uint8_t>(id.height & 0xFF), static_cast<std::uint8_t>(id.height >> 8),
      static_cast<std::uint8_t>(id.free_ram & 0xFF), static_cast<std::uint8_t>(id.free_ram >> 8),
      id.firmware.major, id.firmware.minor, id.firmware.patch,
      static_cast<std::uint8_t>(id.unit_id & 0xFF), static_cast<std::uint8_t>((id.unit_id >> 8) & 0xFF),
      static_cast<std::uint8_t>((id.unit_id >> 16) & 0xFF), static_cast<std::uint8_t>(id.unit_id >> 24)};
  send(FrameType::hello_ack, payload);
}

void Deck::on_strip(std::span<const std::uint8_t> payload) {
  auto strip = parse_strip(payload);
  if (!strip) {
    logf(fmt::format("malformed STRIP frame of {} bytes ignored", payload.size()));
    return;
  }
  strip_ = strip;
  draw_strip(screen_, strip_, palette_);
}

void Deck::on_show(std::span<const std::uint8_t> payload) {
  if (payload.size() < 2) {
    logf("SHOW frame too short");
    return;
  }
  if (!config_ || payload[0] >= config_->profile_count || payload[1] >= config_->profiles[payload[0]].page_count) {
    logf(fmt::format("SHOW {} {}: no such page", payload[0], payload[1]));
    send_showing();
    return;
  }
  go_to(payload[0], payload[1]);
}

void Deck::on_blit(std::span<const std::uint8_t> payload) {
  const std::size_t count = payload.size() >= link::blit_header_size ? payload[4] : 0;
  if (count == 0 || count > link::blit_max_pixels || payload.size() != link::blit_header_size + 2 * count) {
    logf(fmt::format("malformed BLIT frame of {} bytes ignored", payload.size()));
    return;
  }
  blit_row(screen_, u16_at(payload, 0), u16_at(payload, 2), payload.subspan(link::blit_header_size));
}

void Deck::on_tile_accent(std::span<const std::uint8_t> payload) {
  if (payload.size() < 3 || !config_ || payload[0] >= config_->slots_per_page()) {
    logf("TILE ACCENT for no tile on this page ignored");
    return;
  }
  accents_[payload[0]] = u16_at(payload, 1);
  draw_gutter(payload[0]);
}

void Deck::on_open(std::span<const std::uint8_t> payload) {
  if (transfer_.open) {
    card_.abort();
    logf(fmt::format("{} abandoned: a new OPEN came before its CLOSE", transfer_.path_text()));
    transfer_ = {};
  }
  const std::string_view path = text_of(payload);
  if (!valid_card_path(path)) {
    logf(fmt::format("OPEN refused: \"{}\" is not a card path", path));
    answer(false);
    return;
  }
  if (fault_naks(path, NakStage::open) || !card_.begin_write(path)) {
    logf(fmt::format("OPEN {} refused", path));
    answer(false);
    return;
  }
  transfer_.open = true;
  std::copy(path.begin(), path.end(), transfer_.path.begin());
  transfer_.path_length = static_cast<std::uint8_t>(path.size());
  answer(true);
}

void Deck::on_write(std::span<const std::uint8_t> payload) {
  if (!transfer_.open || payload.empty()) {
    logf("WRITE without an open file refused");
    answer(false);
    return;
  }
  if (fault_naks(transfer_.path_text(), NakStage::write) || !card_.append(payload)) {
    logf(fmt::format("WRITE to {} refused", transfer_.path_text()));
    answer(false);
    return;
  }
  transfer_.crc = link::crc32(payload, transfer_.crc);
  transfer_.size += static_cast<std::uint32_t>(payload.size());
  answer(true);
}

void Deck::on_close(std::span<const std::uint8_t> payload) {
  if (!transfer_.open) {
    logf("CLOSE without an open file refused");
    answer(false);
    return;
  }
  const Transfer done = transfer_;
  transfer_ = {};
  const std::uint32_t expected = payload.size() >= 4 ? static_cast<std::uint32_t>(u16_at(payload, 0) | (u16_at(payload, 2) << 16)) : 0;
  // A file that does not check out is thrown away whole; the card keeps its old version.
  if (payload.size() < 4 || expected != done.crc) {
    card_.abort();
    logf(fmt::format("closing {}: CRC mismatch (the PC says 0x{:08X}, the card got 0x{:08X})", done.path_text(), expected,
                     done.crc));
    answer(false);
    return;
  }
  if (fault_naks(done.path_text(), NakStage::close)) {
    card_.abort();
    logf(fmt::format("CLOSE {} refused (fault switch)", done.path_text()));
    answer(false);
    return;
  }
  if (!card_.commit()) {
    logf(fmt::format("closing {}: the card could not store it", done.path_text()));
    answer(false);
    return;
  }
  logf(fmt::format("wrote {} ({} bytes)", done.path_text(), done.size));
  answer(true);
}

void Deck::on_delete(std::span<const std::uint8_t> payload) {
  const std::string_view path = text_of(payload);
  if (!valid_card_path(path) || fault_naks(path, NakStage::remove) || !card_.remove(path)) {
    logf(fmt::format("DELETE {} refused", path));
    answer(false);
    return;
  }
  logf(fmt::format("deleted {}", path));
  answer(true);
}

void Deck::on_reload() {
  if (auto loaded = load_config(); !loaded) {
    // The old configuration stays in force, and its screen stays up.
    logf(fmt::format("CONFIG.BIN refused: {}", loaded.error().render()));
    send_showing();
    return;
  }
  forget_touches();
  accents_.fill(0);
  profile_ = 0;
  page_ = 0;
  draw_all();
  send_showing();
}

void Deck::on_calibrate(std::span<const std::uint8_t> payload) {
  if (payload.empty()) {
    calibrating_ = true;
    forget_touches();
    logf("calibrating: touches are reported raw");
    return;
  }
  if (payload.size() != link::calibration_size) {
    logf(fmt::format("CALIBRATE of {} bytes ignored", payload.size()));
    return;
  }
  calibration_ = Calibration{static_cast<std::int16_t>(u16_at(payload, 0)), u16_at(payload, 2),
                             static_cast<std::int16_t>(u16_at(payload, 4)), u16_at(payload, 6)};
  calibrating_ = false;
  logf(fmt::format("calibration stored: x origin {} mul {}, y origin {} mul {}", calibration_->x_origin,
                   calibration_->x_multiplier, calibration_->y_origin, calibration_->y_multiplier));
}

void Deck::on_palette(std::span<const std::uint8_t> payload) {
  if (payload.size() < 2 * link::palette_colours) {
    logf(fmt::format("PALETTE of {} bytes ignored", payload.size()));
    return;
  }
  for (std::size_t i = 0; i < link::palette_colours; ++i) palette_.colours[i] = u16_at(payload, 2 * i);
  draw_strip(screen_, strip_, palette_);
}

void Deck::on_unit_id(std::span<const std::uint8_t> payload) {
  if (payload.size() < 4) {
    answer(false);
    return;
  }
  identity_.unit_id = static_cast<std::uint32_t>(u16_at(payload, 0) | (u16_at(payload, 2) << 16));
  logf(fmt::format("unit id {:08X} stored", identity_.unit_id));
  answer(true);
}

void Deck::on_hid_test(std::uint64_t now_ms) {
  typed_.add(TypedKey{TypedKey::What::test, 0, 0, 0, now_ms});
  answer(true);
}

Status Deck::load_config() {
  const auto size = card_.size(card::config_card_path);
  if (!size) return fail("no /DECK/CONFIG.BIN on the card");
  if (*size > config_capacity) return fail("{} bytes, more than the {} this deck holds", *size, config_capacity);
  auto& spare = config_buffers_[1 - active_buffer_];
  std::size_t have = 0;
  while (have < *size) {
    const auto got = card_.read(card::config_card_path, static_cast<std::uint32_t>(have),
                                std::span<std::uint8_t>(spare.data() + have, *size - have));
    if (!got || *got == 0) return fail("the card stopped after {} of {} bytes", have, *size);
    have += *got;
  }
  auto view = read_config(std::span<const std::uint8_t>(spare.data(), have));
  if (!view) return fail(view.error());
  active_buffer_ = 1 - active_buffer_;
  config_ = *view;
  macro_ = {};
  logf(fmt::format("loaded CONFIG.BIN: {} profile(s), {} page(s), grid {}x{}", config_->profile_count,
                   config_->total_pages, config_->cols, config_->rows));
  return {};
}

// ---- touches, actions and macros ----

std::optional<std::uint8_t> Deck::profile() const {
  if (!config_) return std::nullopt;
  return profile_;
}

std::optional<int> Deck::armed_slot() const {
  if (!armed_) return std::nullopt;
  return armed_slot_;
}

std::size_t Deck::press_count() const { return std::min(press_total_, press_log_capacity); }

const ReportedPress& Deck::press(std::size_t index) const {
  const std::size_t first = press_total_ < press_log_capacity ? 0 : press_total_ % press_log_capacity;
  return presses_[(first + index) % press_log_capacity];
}

void Deck::forget_touches() {
  touch_ = {};
  macro_ = {};
  disarm();
}

void Deck::touch_down(int slot, std::uint64_t now_ms) {
  now_ms_ = now_ms;
  if (calibrating_) {
    if (config_ && slot >= 0 && slot < static_cast<int>(config_->slots_per_page())) {
      const Rect area = slot_rect(config_->cols, config_->rows, slot);
      tap_at(area.x + area.w / 2, area.y + area.h / 2, now_ms);
    }
    return;
  }
  if (!config_ || slot < 0 || slot >= static_cast<int>(config_->slots_per_page())) {
    logf(fmt::format("touch on slot {} ignored: no such tile", slot));
    return;
  }
  if (macro_.active) {
    logf("touch ignored: a macro is running");  // the deck takes no touch while a macro plays
    return;
  }
  if (touch_.down) touch_up(now_ms);
  touch_ = {};
  touch_.down = true;
  touch_.slot = slot;
  touch_.down_at = now_ms;
}

void Deck::touch_up(std::uint64_t now_ms) {
  now_ms_ = now_ms;
  if (!touch_.down) return;
  tick(now_ms);  // a hold that came due before the release fires first
  const TouchState ended = touch_;
  touch_ = {};
  if (ended.key_held) type(TypedKey::What::key_up, ended.repeat_chord, now_ms);
  if (ended.hold_fired || !config_) return;
  fire(ended.slot, false, config_->tap(profile_, page_, static_cast<std::size_t>(ended.slot)), now_ms);
}

void Deck::tap_at(int x, int y, std::uint64_t now_ms) {
  const int width = identity_.width;
  const int height = identity_.height;
  // The panel's raw readings, crossed axes: the first value follows y, the second x.
  const int raw_y = 171 + y * 719 / std::max(height, 1);
  const int raw_x = 89 + x * 812 / std::max(width, 1);
  if (calibrating_) {
    const std::array<std::uint8_t, 4> payload = {static_cast<std::uint8_t>(raw_y & 0xFF), static_cast<std::uint8_t>(raw_y >> 8),
                                                 static_cast<std::uint8_t>(raw_x & 0xFF), static_cast<std::uint8_t>(raw_x >> 8)};
    send(FrameType::raw_touch, payload);
    return;
  }
  if (!config_) return;
  // Until the PC stores a calibration the deck uses the compiled fallback for its panel size.
  const Calibration cal = calibration_.value_or(
      Calibration{89, static_cast<std::uint16_t>((width * 4096 + 406) / 812), 171, static_cast<std::uint16_t>((height * 4096 + 359) / 719)});
  const int px = (raw_x - cal.x_origin) * cal.x_multiplier / 4096;
  const int py = (raw_y - cal.y_origin) * cal.y_multiplier / 4096;
  for (int slot = 0; slot < static_cast<int>(config_->slots_per_page()); ++slot) {
    const Rect area = slot_rect(config_->cols, config_->rows, slot);
    if (px >= area.x && px < area.x + area.w && py >= area.y && py < area.y + area.h) {
      touch_down(slot, now_ms);
      touch_up(now_ms);
      return;
    }
  }
}

void Deck::tick(std::uint64_t now_ms) {
  now_ms_ = now_ms;
  run_macro(now_ms);
  if (armed_ && now_ms >= armed_until_) disarm();
  if (!config_ || !touch_.down) return;
  if (!touch_.hold_fired && now_ms >= touch_.down_at + hold_threshold_ms) {
    const ActionCode hold = config_->hold(profile_, page_, static_cast<std::size_t>(touch_.slot));
    if (hold.action_kind() != ActionKind::none) {
      touch_.hold_fired = true;
      fire(touch_.slot, true, hold, touch_.down_at + hold_threshold_ms);
    }
  }
  while (touch_.repeating && now_ms >= touch_.next_repeat) {
    type(TypedKey::What::chord, touch_.repeat_chord, touch_.next_repeat);
    touch_.next_repeat += touch_.period_ms;
  }
}

void Deck::fire(int slot, bool hold, ActionCode code, std::uint64_t now_ms) {
  if (code.confirm()) {
    if (armed_ && armed_slot_ == slot && armed_hold_ == hold) {
      disarm();
      run(slot, hold, code, now_ms);
      return;
    }
    disarm();
    armed_ = true;
    armed_slot_ = slot;
    armed_hold_ = hold;
    armed_until_ = now_ms + confirm_window_ms;
    draw_gutter(slot);
    return;
  }
  disarm();  // any other press lets an armed tile go
  run(slot, hold, code, now_ms);
}

void Deck::run(int slot, bool hold, ActionCode code, std::uint64_t now_ms) {
  switch (code.action_kind()) {
    case ActionKind::none:
    case ActionKind::delay: return;
    case ActionKind::chord: type(TypedKey::What::chord, code, now_ms); return;
    case ActionKind::media:
    case ActionKind::pc_action:
    case ActionKind::pin_toggle: report_press(slot, hold, code.arg); return;
    case ActionKind::goto_page: go_to(profile_, code.arg); return;
    case ActionKind::goto_profile: go_to(code.arg, 0); return;
    case ActionKind::macro:
      macro_ = MacroRun{true, code.macro_first(), static_cast<std::uint16_t>(code.macro_first() + code.arg), slot, hold, now_ms};
      run_macro(now_ms);
      return;
    case ActionKind::repeat: start_repeat(slot, now_ms, code.arg); return;
  }
}

void Deck::run_macro(std::uint64_t now_ms) {
  while (macro_.active && config_ && macro_.resume_at <= now_ms) {
    if (macro_.next >= macro_.end) {
      macro_.active = false;
      return;
    }
    const std::uint16_t index = macro_.next++;
    const ActionCode step = config_->macro_step(index);
    switch (step.action_kind()) {
      case ActionKind::delay: macro_.resume_at += std::uint64_t{step.arg} * card::delay_unit_ms; break;
      case ActionKind::macro:
      case ActionKind::repeat: logf(fmt::format("macro step {} ignored: steps are not nested", index)); break;
      default: {
        // Steps run at their scheduled time, so delays add up exactly however late the tick comes.
        const int slot = macro_.slot;
        const bool hold = macro_.hold;
        run(slot, hold, ActionCode{static_cast<std::uint8_t>(step.kind & card::kind_mask), step.arg, step.b2, step.b3},
            macro_.resume_at);
        break;
      }
    }
  }
}

void Deck::start_repeat(int slot, std::uint64_t now_ms, std::uint8_t period) {
  if (!config_ || !touch_.down || touch_.slot != slot) return;
  const ActionCode chord = config_->tap(profile_, page_, static_cast<std::size_t>(slot));
  if (chord.action_kind() != ActionKind::chord) {
    logf(fmt::format("repeat on slot {} ignored: its tap is not a key chord", slot));
    return;
  }
  touch_.repeat_chord = chord;
  if (period == 0) {
    touch_.key_held = true;  // the host's own key repeat takes over
    type(TypedKey::What::key_down, chord, now_ms);
    return;
  }
  touch_.repeating = true;
  touch_.period_ms = std::uint32_t{period} * card::delay_unit_ms;
  touch_.next_repeat = now_ms;  // the first chord goes out at once, from the tick that fired the hold
}

void Deck::type(TypedKey::What what, ActionCode chord, std::uint64_t at_ms) {
  typed_.add(TypedKey{what, chord.arg, chord.b2, chord.b3, at_ms});
}

void Deck::report_press(int slot, bool hold, std::uint8_t action) {
  presses_[press_total_++ % press_log_capacity] = ReportedPress{static_cast<std::uint8_t>(slot), hold, action};
  const std::array<std::uint8_t, 4> payload = {profile_, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(hold ? 1 : 0), action};
  send(FrameType::press, payload);
}

void Deck::go_to(std::size_t profile, std::size_t page) {
  if (!config_ || profile >= config_->profile_count || page >= config_->profiles[profile].page_count) {
    logf(fmt::format("no page {} in profile {}: staying", page, profile));
    return;
  }
  disarm();
  accents_.fill(0);
  profile_ = static_cast<std::uint8_t>(profile);
  page_ = static_cast<std::uint8_t>(page);
  draw_tiles();
  send_showing();
}

void Deck::disarm() {
  if (!armed_) return;
  armed_ = false;
  draw_gutter(armed_slot_);
}

// ---- drawing ----

void Deck::draw_all() {
  draw_tiles();
  draw_strip(screen_, strip_, palette_);
}

void Deck::draw_tiles() {
  if (!config_) {
    fill_rect(screen_, {0, 0, screen_width, tile_area_height}, empty_tile_colour);
    draw_text(screen_, (screen_width - 16 * 12) / 2, 76, "NO CONFIGURATION", message_colour, 2);
    constexpr std::string_view hint = "sync to put one on the card";
    draw_text(screen_, (screen_width - static_cast<int>(hint.size()) * 6) / 2, 102, hint, palette_.grey(), 1);
    return;
  }
  for (int slot = 0; slot < static_cast<int>(config_->slots_per_page()); ++slot) draw_tile(slot);
}

void Deck::draw_tile(int slot) {
  const Rect area = slot_rect(config_->cols, config_->rows, slot);
  const std::uint16_t icon = config_->icon(profile_, page_, static_cast<std::size_t>(slot));
  bool drawn = false;
  if (icon != card::no_icon) {
    const std::string path = fmt::format(card::icon_path_format, icon);
    const auto size = card_.size(path);
    const auto expected = static_cast<std::uint32_t>(area.w * area.h * 2);
    if (!size) {
      logf(fmt::format("{} is missing", path));
    } else if (*size != expected || static_cast<std::size_t>(area.w) > max_face_width) {
      logf(fmt::format("{} is {} bytes, a {}x{} face is {}", path, *size, area.w, area.h, expected));
    } else {
      // Row by row, as the firmware streams it from the card.
      std::array<std::uint8_t, 2 * max_face_width> row{};
      const auto row_bytes = static_cast<std::size_t>(area.w) * 2;
      drawn = true;
      for (int y = 0; y < area.h && drawn; ++y) {
        const auto got = card_.read(path, static_cast<std::uint32_t>(y * row_bytes), std::span<std::uint8_t>(row.data(), row_bytes));
        drawn = got && *got == row_bytes;
        if (drawn) blit_row(screen_, area.x, area.y + y, std::span<const std::uint8_t>(row.data(), row_bytes));
      }
    }
  }
  if (!drawn) fill_rect(screen_, area, empty_tile_colour);
  draw_gutter(slot);
}

void Deck::draw_gutter(int slot) {
  if (!config_ || slot < 0 || slot >= static_cast<int>(config_->slots_per_page())) return;
  const Rect area = slot_rect(config_->cols, config_->rows, slot);
  // Marks live in the 2-pixel black gutter, so they never touch what the PC painted on the face.
  outline_rect(screen_, area, 2, armed_ && armed_slot_ == slot ? palette_.amber() : black);
  const Rgb565 accent = accents_[static_cast<std::size_t>(slot)];
  if (accent != 0) fill_rect(screen_, {area.x + 2, area.y + area.h - 2, area.w - 4, 2}, accent);
}

}  // namespace korrimand::vdeck
