/*
 * Handles the serial link: bytes in, frames handled, frames queued out. receive cuts the input
 * into decoder-sized pieces, drops bytes when the drop switch is set, and passes each decoded
 * frame to handle. handle dispatches on the frame type to one on_ handler. send encodes a frame,
 * can corrupt its last byte when the corrupt switch is set, and puts it in a ring of
 * output_capacity frames. The edge drains that ring oldest first with next_output.
 */
#include "vdeck/deck.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/little_endian.h"

namespace korrimand::vdeck {

using link::FrameType;

void Deck::receive(std::span<const std::uint8_t> bytes, std::uint64_t now_ms) {
  now_ms_ = now_ms;
  // Each pass feeds the decoder at most max_read bytes; longer input takes several passes.
  std::array<std::uint8_t, link::FrameDecoder::max_read> kept{};
  // Once the unplug switch fires, the rest of the input is thrown away unread.
  while (!bytes.empty() && !unplug_requested_) {
    std::size_t count = 0;
    const std::size_t piece = std::min(bytes.size(), kept.size());
    for (std::size_t i = 0; i < piece; ++i) {
      ++bytes_received_;
      // bytes_received_ counts across calls, so drop_every 3 drops the 3rd, 6th, 9th byte and so
      // on of the whole stream, not of each call.
      if (faults_.drop_every != 0 && bytes_received_ % faults_.drop_every == 0) continue;
      kept[count++] = bytes[i];
    }
    bytes = bytes.subspan(piece);
    decoder_.feed(std::span<const std::uint8_t>(kept.data(), count));
    while (auto frame = decoder_.next()) {
      // The counter moves only while the switch is set. With unplug_after 2, the second frame
      // decoded after that point is the one lost, and it is never handled.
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
    // Unknown types are only logged; the PC gets no answer.
    default: logf(fmt::format("frame type 0x{:02X} ignored", frame.type)); break;
  }
}

void Deck::send(FrameType type, std::span<const std::uint8_t> payload) {
  OutgoingFrame frame;
  frame.size = static_cast<std::uint8_t>(link::encode_frame(static_cast<std::uint8_t>(type), payload, frame.bytes));
  // The counter counts frames sent since the counters were reset. The matching frame has its last
  // byte inverted and is still queued, and the switch then turns itself off.
  if (faults_.corrupt_frame != 0 && ++frames_sent_since_fault_ == faults_.corrupt_frame) {
    frame.bytes[frame.size - 1U] ^= 0xFF;
    faults_.corrupt_frame = 0;
    logf(fmt::format("corrupted the CRC of frame 0x{:02X} (fault switch)", static_cast<unsigned>(type)));
  }
  // A full queue drops the newest frame, after the corrupt counter has already counted it.
  if (output_count_ == output_capacity) {
    logf("output queue full: a frame was dropped");
    return;
  }
  // Writes to the slot just past the newest frame, wrapping at output_capacity.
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
  // Without a configuration the profile byte is showing_nothing_loaded and the page byte is 0.
  const std::array<std::uint8_t, 2> payload = {config_ ? profile_ : link::showing_nothing_loaded, config_ ? page_ : std::uint8_t{0}};
  send(FrameType::showing, payload);
}

bool Deck::fault_naks(std::string_view path, NakStage stage) const {
  // The path must match exactly, length included, and only at the chosen stage.
  return faults_.nak_active && faults_.nak_stage == stage &&
         path == std::string_view(faults_.nak_path.data(), faults_.nak_path_length);
}

void Deck::on_hello() {
  if (faults_.ignore_hello) {
    logf("HELLO ignored (fault switch)");
    return;
  }
  const DeckIdentity& id = identity_;
  // HELLO_ACK layout: protocol at 0, panel id at 1, width at 3, height at 5, free RAM at 7,
  // version bytes at 9 to 11, unit id at 12.
  std::array<std::uint8_t, link::hello_ack_size> payload{};
  payload[0] = id.protocol;
  put_u16(payload, 1, id.panel_id);
  put_u16(payload, 3, id.width);
  put_u16(payload, 5, id.height);
  put_u16(payload, 7, id.free_ram);
  payload[9] = id.firmware.major;
  payload[10] = id.firmware.minor;
  payload[11] = id.firmware.patch;
  put_u32(payload, 12, id.unit_id);
  send(FrameType::hello_ack, payload);
}

void Deck::on_strip(std::span<const std::uint8_t> payload) {
  auto strip = parse_strip(payload);
  if (!strip) {
    logf(fmt::format("malformed STRIP frame of {} bytes ignored", payload.size()));
    return;
  }
  // A strip that parses replaces the old one and redraws only the strip area.
  strip_ = strip;
  draw_strip(screen_, strip_, palette_);
}

void Deck::on_show(std::span<const std::uint8_t> payload) {
  if (payload.size() < 2) {
    logf("SHOW frame too short");
    return;
  }
  // For a page that does not exist, the deck answers with its current SHOWING so the PC learns
  // what is really on screen.
  if (!config_ || payload[0] >= config_->profile_count || payload[1] >= config_->profiles[payload[0]].page_count) {
    logf(fmt::format("SHOW {} {}: no such page", payload[0], payload[1]));
    send_showing();
    return;
  }
  go_to(payload[0], payload[1]);
}

void Deck::on_blit(std::span<const std::uint8_t> payload) {
  // The pixel count is byte 4, and a payload shorter than the header counts as 0 and is refused. A
  // count of 3 needs exactly blit_header_size + 6 bytes.
  const std::size_t count = payload.size() >= link::blit_header_size ? payload[4] : 0;
  if (count == 0 || count > link::blit_max_pixels || payload.size() != link::blit_header_size + 2 * count) {
    logf(fmt::format("malformed BLIT frame of {} bytes ignored", payload.size()));
    return;
  }
  // x comes from bytes 0 and 1, y from bytes 2 and 3.
  blit_row(screen_, u16_at(payload, 0), u16_at(payload, 2), payload.subspan(link::blit_header_size));
}

void Deck::on_tile_accent(std::span<const std::uint8_t> payload) {
  // Needs the slot byte plus a 16-bit colour; the accent lasts until the page changes or the
  // configuration reloads.
  if (payload.size() < 3 || !config_ || payload[0] >= config_->slots_per_page()) {
    logf("TILE ACCENT for no tile on this page ignored");
    return;
  }
  accents_[payload[0]] = u16_at(payload, 1);
  draw_gutter(payload[0]);
}
void Deck::on_reload() {
  if (auto loaded = load_config(); !loaded) {
    // The old configuration stays in force, and its screen stays up.
    logf(fmt::format("CONFIG.BIN refused: {}", loaded.error().render()));
    send_showing();
    return;
  }
  // After a successful load the touch, macro and arming state, accents and position are reset, so
  // nothing refers to the old layout.
  forget_touches();
  accents_.fill(0);
  profile_ = 0;
  page_ = 0;
  draw_all();
  send_showing();
}

void Deck::on_calibrate(std::span<const std::uint8_t> payload) {
  // An empty payload only starts calibrating; the stored calibration is kept until a full payload
  // replaces it.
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
  // The origins are carried as 16-bit fields and reinterpreted as signed.
  calibration_ = Calibration{static_cast<std::int16_t>(u16_at(payload, 0)), u16_at(payload, 2),
                             static_cast<std::int16_t>(u16_at(payload, 4)), u16_at(payload, 6)};
  calibrating_ = false;
  logf(fmt::format("calibration stored: x origin {} mul {}, y origin {} mul {}", calibration_->x_origin,
                   calibration_->x_multiplier, calibration_->y_origin, calibration_->y_multiplier));
}

void Deck::on_palette(std::span<const std::uint8_t> payload) {
  // Bytes past the palette are ignored; only the strip is redrawn, because the tiles come from
  // card icons.
  if (payload.size() < 2 * link::palette_colours) {
    logf(fmt::format("PALETTE of {} bytes ignored", payload.size()));
    return;
  }
  for (std::size_t i = 0; i < link::palette_colours; ++i) palette_.colours[i] = u16_at(payload, 2 * i);
  draw_strip(screen_, strip_, palette_);
}

void Deck::on_unit_id(std::span<const std::uint8_t> payload) {
  // A payload shorter than 4 bytes gets a NAK and the stored id stays.
  if (payload.size() < 4) {
    answer(false);
    return;
  }
  identity_.unit_id = u32_at(payload, 0);
  logf(fmt::format("unit id {:08X} stored", identity_.unit_id));
  answer(true);
}

void Deck::on_hid_test(std::uint64_t now_ms) {
  // A HID test is logged as a typed key with zero bytes and always answered with ACK.
  typed_.add(TypedKey{TypedKey::What::test, 0, 0, 0, now_ms});
  ++hid_tests_;
  answer(true);
}

}  // namespace korrimand::vdeck
