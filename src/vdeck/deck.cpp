/*
 * Starts the deck and draws its tile area. The constructor seeds the touch model from the
 * panel-size fallback. boot then clears the session, loads CONFIG.BIN if the card has one, and
 * draws everything. draw_tiles shows either a "no configuration" message or each slot of the
 * current page. draw_tile streams an icon face from the card row by row, and draw_gutter paints
 * the armed outline and the accent bar around a slot.
 */
#include "vdeck/deck.h"

#include <algorithm>

#include <fmt/format.h>

namespace korrimand::vdeck {
namespace {

constexpr Rgb565 black = 0;
constexpr Rgb565 empty_tile_colour = rgb565(0x28, 0x2C, 0x38);
constexpr Rgb565 message_colour = rgb565(0xEC, 0xF0, 0xF8);
constexpr std::size_t max_face_width = 160;

}  // namespace

// Example: a 320x240 panel gives x multiplier (1310720 + 406) / 812 = 1614 and y multiplier
// (983040 + 359) / 719 = 1367, with origins 89 and 171.
Calibration fallback_calibration_for(int width, int height) {
  // The multipliers rounded to the nearest: width x 4096 / 812 and height x 4096 / 719.
  return Calibration{89, static_cast<std::uint16_t>((width * 4096 + 406) / 812), 171,
                     static_cast<std::uint16_t>((height * 4096 + 359) / 719)};
}

// calibration_ starts empty, so touches are read through this fallback until a CALIBRATE frame
// stores values.
Deck::Deck(Card& card, DeckLog& log, const DeckIdentity& identity)
    : card_(card), log_(log), identity_(identity), palette_(default_palette()),
      touch_model_(fallback_calibration_for(identity.width, identity.height)) {}

void Deck::logf(std::string_view text) { log_.line(text); }

void Deck::boot(std::uint64_t now_ms) {
  now_ms_ = now_ms;
  decoder_.clear();
  // A transfer still open is aborted on the card before its record is cleared.
  if (transfer_.open) card_.abort();
  transfer_ = {};
  forget_touches();
  strip_.reset();
  palette_ = default_palette();
  accents_.fill(0);
  calibrating_ = false;
  // Cleared before the load, so when the file is refused or absent the tiles show the "no
  // configuration" message.
  config_.reset();
  profile_ = 0;
  page_ = 0;
  // The places the PC paints on the strip start out in the strip's colour.
  fill_rect(screen_, {0, tile_area_height, screen_width, screen_height - tile_area_height}, palette_.accent());
  // The absence of a size means the file is not on the card.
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

void Deck::draw_all() {
  draw_tiles();
  draw_strip(screen_, strip_, palette_);
}

void Deck::draw_tiles() {
  if (!config_) {
    fill_rect(screen_, {0, 0, screen_width, tile_area_height}, empty_tile_colour);
    // Centred from the text width: 16 characters of 12 pixels each at scale 2.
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
  // A slot with no_icon, or a face that cannot be read, falls through to the plain empty fill.
  if (icon != card::no_icon) {
    const std::string path = card::icon_card_path(icon);
    const auto size = card_.size(path);
    // A face must be exactly width x height pixels of 2 bytes each, so a 76x76 face is 11552
    // bytes. It also must be no wider than the row buffer.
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
      // A failed or short read of any row stops the loop, and the empty fill then paints over the
      // rows already drawn.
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
  // Checked here because callers pass a slot from a frame or a stale armed slot, possibly after
  // the configuration has gone.
  if (!config_ || slot < 0 || slot >= static_cast<int>(config_->slots_per_page())) return;
  const Rect area = slot_rect(config_->cols, config_->rows, slot);
  // Marks live in the 2-pixel black gutter, so they never touch what the PC painted on the face.
  outline_rect(screen_, area, 2, armed_ && armed_slot_ == slot ? palette_.amber() : black);
  const Rgb565 accent = accents_[static_cast<std::size_t>(slot)];
  // An accent of 0 means no bar; otherwise a 2-pixel bar runs along the bottom edge, inside the
  // outline's corners.
  if (accent != 0) fill_rect(screen_, {area.x + 2, area.y + area.h - 2, area.w - 4, 2}, accent);
}

}  // namespace korrimand::vdeck
