#pragma once
// The serial frame, shared by the companion and the deck. One frame on the wire:
//
//   offset  width  field
//   0       1      0xAB
//   1       1      0xCD
//   2       1      type (PC to deck below 0x80, deck to PC with bit 7 set)
//   3       2      payload length n, u16 little-endian, 0 to 96
//   5       n      payload
//   5 + n   1      CRC-8 (poly 0x07, init 0, no reflection) of type, length and payload
//
// Integers inside payloads are little-endian, except RAW pixels (BLIT), which are RGB565 big-endian.
// A reader that meets a length above 96 or a bad CRC drops the two start bytes only and scans on.

#include <cstddef>
#include <cstdint>

namespace korrimand::link {

inline constexpr std::uint8_t frame_start_1 = 0xAB;
inline constexpr std::uint8_t frame_start_2 = 0xCD;
inline constexpr std::size_t frame_header_size = 5;    ///< start bytes, type, length
inline constexpr std::size_t frame_overhead = 6;       ///< header plus the CRC byte
inline constexpr std::size_t max_payload = 96;
inline constexpr std::size_t max_frame_size = max_payload + frame_overhead;

/// The protocol this build speaks; the deck's HELLO_ACK must carry the same.
inline constexpr std::uint8_t protocol_version = 3;

/// Every frame type, both directions.
enum class FrameType : std::uint8_t {
  // PC to deck
  hello = 0x01,        ///< 1 byte: the companion's protocol version
  strip = 0x02,        ///< the strip's content, at most 80 bytes (layout below)
  show = 0x03,         ///< profile index, page index
  blit = 0x04,         ///< x u16, y u16, count u8 (1-45), count RGB565 big-endian pixels
  tile_accent = 0x05,  ///< slot u8, colour u16 RGB565 (0 = no light)
  open = 0x10,         ///< card path, ASCII, 1-25 bytes
  write = 0x11,        ///< the next 1-96 bytes of the open file
  close = 0x12,        ///< CRC-32 of the whole file, u32
  remove = 0x13,       ///< card path of a file to delete (DELETE)
  reload = 0x20,       ///< empty: reload /DECK/CONFIG.BIN and redraw
  calibrate = 0x21,    ///< empty: report raw touches; or 8 bytes: four u16 calibration values
  palette = 0x22,      ///< five RGB565 colours, each u16 little-endian
  unit_id = 0x23,      ///< u32 unit id to store
  hid_test = 0x24,     ///< empty: type a test keystroke
  // deck to PC
  hello_ack = 0x81,    ///< device info, at least 16 bytes
  press = 0x82,        ///< profile shown, slot, hold flag, action id (which alone picks the PC action)
  ack = 0x83,
  nak = 0x84,
  showing = 0x85,      ///< profile index (0xFF = nothing loaded), page index
  raw_touch = 0x86,    ///< raw u16, raw u16 while calibrating
};

// HELLO_ACK payload: protocol u8, panel id u16, width u16, height u16, free RAM u16,
// firmware major, minor, patch u8, unit id u32 (0xFFFFFFFF = none stored). Bytes past 16 are ignored.
inline constexpr std::size_t hello_ack_size = 16;
inline constexpr std::uint32_t no_unit_id = 0xFFFFFFFF;

// STRIP payload: four readings of 7 bytes (code letter, bar 0-100 or 255 = none, 5 text characters),
// hour, minute, pinned flag, date length d, d date characters (at most 10), the title (at most 38).
inline constexpr std::size_t strip_reading_size = 7;
inline constexpr std::size_t strip_readings = 4;
inline constexpr std::size_t strip_fixed_size = 32;
inline constexpr std::size_t strip_max_date = 10;
inline constexpr std::size_t strip_max_title = 38;
inline constexpr std::size_t strip_max_size = 80;
inline constexpr std::uint8_t strip_no_bar = 255;

inline constexpr std::size_t blit_header_size = 5;
inline constexpr std::size_t blit_max_pixels = 45;
inline constexpr std::size_t palette_colours = 5;
inline constexpr std::size_t calibration_size = 8;
inline constexpr std::size_t max_card_path = 25;
inline constexpr std::uint8_t showing_nothing_loaded = 0xFF;

}  // namespace korrimand::link
