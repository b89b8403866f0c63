#pragma once
// /DECK/CONFIG.BIN, the card configuration: written by the compiler, read by the deck (and by the
// virtual deck). Little-endian, no padding, no checksum, no trailing data:
//
//   header, 9 bytes:      0 magic "DKC3" | 4 cols u8 | 5 rows u8 | 6 profile count u8 (1-16)
//                         | 7 macro step count u16
//   profile table, 15 bytes per profile, in load order:
//                         0 name, 12 bytes of UTF-8, zero-padded, no terminator when full
//                         | 12 page count u8 (1-255) | 13 first page u16 (global page index)
//   macro step table:     macro step count ActionCodes of 4 bytes; a macro's steps are contiguous
//   tile records, 10 bytes per slot of every page of every profile (record g*cols*rows + s is slot s
//   of global page g):    0 icon id u16 (0xFFFF = none; face n is /DECK/ICONS/nnnn.RAW)
//                         | 2 tap ActionCode | 6 hold ActionCode
//
//   size = 9 + 15 * profiles + 4 * macro steps + 10 * total pages * cols * rows
//
// ActionCode: kind, arg, b2, b3. Bit 7 of kind is the confirm mark (arm on the first press, fire on
// the second; only in tile records, never on kind 0); the low 7 bits are the ActionKind below.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace korrimand::card {

inline constexpr std::array<std::uint8_t, 4> config_magic = {'D', 'K', 'C', '3'};
inline constexpr std::string_view config_card_path = "/DECK/CONFIG.BIN";
/// The card path of face `id`: "/DECK/ICONS/0007.RAW" (the id in decimal, at least four digits).
[[nodiscard]] inline std::string icon_card_path(int id) { return fmt::format("/DECK/ICONS/{:04}.RAW", id); }

inline constexpr std::size_t config_header_size = 9;
inline constexpr std::size_t header_cols = 4;
inline constexpr std::size_t header_rows = 5;
inline constexpr std::size_t header_profile_count = 6;
inline constexpr std::size_t header_macro_steps = 7;

inline constexpr std::size_t profile_entry_size = 15;
inline constexpr std::size_t profile_name_size = 12;
inline constexpr std::size_t profile_page_count = 12;
inline constexpr std::size_t profile_first_page = 13;

inline constexpr std::size_t action_code_size = 4;
inline constexpr std::size_t tile_record_size = 10;
inline constexpr std::size_t record_icon = 0;
inline constexpr std::size_t record_tap = 2;
inline constexpr std::size_t record_hold = 6;

inline constexpr std::uint16_t no_icon = 0xFFFF;
inline constexpr std::size_t max_profiles = 16;
inline constexpr std::size_t max_pages_per_profile = 255;
inline constexpr std::size_t max_macro_length = 16;
inline constexpr std::uint8_t confirm_mark = 0x80;
inline constexpr std::uint8_t kind_mask = 0x7F;
inline constexpr unsigned delay_unit_ms = 10;  ///< Delay and Repeat arguments count 10 ms

/// Who runs a tap or hold, and how.
enum class ActionKind : std::uint8_t {
  none = 0,
  chord = 1,         ///< arg modifier bits, b2 first key, b3 second key (0 = none); typed by the deck
  media = 2,         ///< arg action id; run by the PC
  goto_page = 3,     ///< arg page within the current profile
  goto_profile = 4,  ///< arg profile index
  pc_action = 5,     ///< arg action id; run by the PC
  pin_toggle = 6,    ///< arg action id; run by the PC
  macro = 7,         ///< arg step count (0-16), b2 b3 first step index
  delay = 8,         ///< arg duration in 10 ms units
  repeat = 9,        ///< arg period in 10 ms units; 0 = hold the key down
};
inline constexpr std::uint8_t last_action_kind = 9;

/// Modifier bits of a chord.
inline constexpr std::uint8_t modifier_ctrl = 0x01;
inline constexpr std::uint8_t modifier_shift = 0x02;
inline constexpr std::uint8_t modifier_alt = 0x04;
inline constexpr std::uint8_t modifier_gui = 0x08;

/// Key codes of a chord beyond the printable ASCII characters 0x21-0x7E (letters lower case).
inline constexpr std::uint8_t key_space = 0x20;
inline constexpr std::uint8_t key_enter = 0xB0;
inline constexpr std::uint8_t key_escape = 0xB1;
inline constexpr std::uint8_t key_backspace = 0xB2;
inline constexpr std::uint8_t key_tab = 0xB3;
inline constexpr std::uint8_t key_f1 = 0xC2;   ///< f1-f12 are 0xC2-0xCD
inline constexpr std::uint8_t key_f13 = 0xF0;  ///< f13-f24 are 0xF0-0xFB
inline constexpr std::uint8_t key_insert = 0xD1;
inline constexpr std::uint8_t key_home = 0xD2;
inline constexpr std::uint8_t key_pageup = 0xD3;
inline constexpr std::uint8_t key_delete = 0xD4;
inline constexpr std::uint8_t key_end = 0xD5;
inline constexpr std::uint8_t key_pagedown = 0xD6;
inline constexpr std::uint8_t key_right = 0xD7;
inline constexpr std::uint8_t key_left = 0xD8;
inline constexpr std::uint8_t key_down = 0xD9;
inline constexpr std::uint8_t key_up = 0xDA;

/// The 4-byte action code of a tile record or macro step.
struct ActionCode {
  std::uint8_t kind = 0;  ///< ActionKind in the low 7 bits, confirm mark in bit 7
  std::uint8_t arg = 0;
  std::uint8_t b2 = 0;
  std::uint8_t b3 = 0;

  [[nodiscard]] constexpr ActionKind action_kind() const { return static_cast<ActionKind>(kind & kind_mask); }
  [[nodiscard]] constexpr bool confirm() const { return (kind & confirm_mark) != 0; }
  [[nodiscard]] constexpr std::uint16_t macro_first() const { return static_cast<std::uint16_t>(b2 | (b3 << 8)); }
  constexpr bool operator==(const ActionCode&) const = default;
};

/// The file's size for its counts.
[[nodiscard]] constexpr std::size_t config_file_size(std::size_t profiles, std::size_t macro_steps,
                                                     std::size_t total_pages, std::size_t cols, std::size_t rows) {
  return config_header_size + profile_entry_size * profiles + action_code_size * macro_steps +
         tile_record_size * total_pages * cols * rows;
}

}  // namespace korrimand::card
