/*
 * Runs the self-test. run_selftest discovers a deck and run_checks first builds the rows that
 * follow from the handshake. It then exercises the deck: a RELOAD answered by SHOWING, a timed
 * blit of a black square, the default palette, the HID test, and a closing RELOAD. The row
 * builders are pure functions of their inputs, and the verb fails when any row has pass set to
 * false.
 */
#include "selftest/selftest.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "firmware/carried_firmware.h"
#include "home/log.h"
#include "home/one_value_settings.h"
#include "link/discovery.h"
#include "link/handshake.h"
#include "link/sync.h"
#include "selftest/hid_test.h"

namespace korrimand {
namespace {

using Clock = std::chrono::steady_clock;

// The blit check draws a black square where the strip's badge sits.
constexpr int blit_x = 274;
constexpr int blit_y = 194;
constexpr int blit_side = 44;
// How long the card check waits for SHOWING after RELOAD.
constexpr std::chrono::seconds showing_wait{5};

// link::no_unit_id gets a sentence pointing at the factory verb; any other id prints as eight hex
// digits.
std::string unit_text(std::uint32_t unit) {
  return unit == link::no_unit_id ? std::string("unassigned (never went through `korrimand factory`)")
                                  : fmt::format("{:08X}", unit);
}

// Counts ceil(width / blit_max_pixels) strips per row times the row count. With a strip limit of
// at least 44 pixels, the 44x44 square counts as 44 frames.
std::size_t blit_frames(int width, int height) {
  const auto strips = (static_cast<std::size_t>(width) + link::blit_max_pixels - 1) / link::blit_max_pixels;
  return strips * static_cast<std::size_t>(height);
}

// Two zero bytes per pixel make the square black. The timing covers the whole blit call, and a
// failed blit becomes a failing row carrying its error.
CheckRow measure_blit(link::Link& deck) {
  const std::vector<std::uint8_t> black(static_cast<std::size_t>(blit_side) * blit_side * 2, 0);
  const auto started = Clock::now();
  if (auto drawn = link::blit(deck, blit_x, blit_y, blit_side, blit_side, black); !drawn) {
    return CheckRow{"blit", drawn.error().render(), false};
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return blit_row(blit_frames(blit_side, blit_side), seconds);
}

// Only a failure to send the first RELOAD aborts with an error. Every later failure shows up as a
// failing row, and the outcome of the closing RELOAD is ignored.
Result<std::vector<CheckRow>> run_checks(link::Link& deck, const link::DeviceInfo& device) {
  auto rows = device_rows(device, carried_firmware_version());
  if (auto reloaded = link::send(deck, link::FrameType::reload); !reloaded) return std::unexpected(reloaded.error());
  // card_row receives the wait's result whether it succeeded or not.
  rows.push_back(card_row(link::wait_for(deck, link::FrameType::showing, showing_wait)));
  rows.push_back(measure_blit(deck));
  // The colours go back to what a sync sets; a failure shows in the checks that follow.
  (void)link::send_default_palette(deck, brightness());
  rows.push_back(hid_row(hid_test(deck)));
  (void)link::send(deck, link::FrameType::reload);
  return rows;
}

}  // namespace

// Only an exact 320x240 match passes, so a panel reporting 240x320 fails.
bool drives_panel_size(std::uint16_t width, std::uint16_t height) {
  return width == expected_width && height == expected_height;
}

// The link and unit id rows always pass. Firmware passes only when this build carries an image and
// the deck's version equals it.
std::vector<CheckRow> device_rows(const link::DeviceInfo& device, const std::optional<Version>& carried) {
  const auto deck_version = link::firmware_version(device);
  return {
      {"link", fmt::format("protocol v{}", device.protocol), true},
      {"panel", fmt::format("0x{:04X} (want 0x{:04X})", device.panel_id, expected_panel_id),
       device.panel_id == expected_panel_id},
      {"geometry", fmt::format("{}x{}", device.width, device.height), drives_panel_size(device.width, device.height)},
      {"free ram", fmt::format("{} bytes (floor {})", device.free_ram, minimum_free_ram),
       device.free_ram >= minimum_free_ram},
      {"firmware",
       fmt::format("{} (this build carries {})", link::firmware_text(device),
                   carried ? format_version(*carried) : std::string("no firmware image")),
       carried && deck_version == *carried},
      {"unit id", unit_text(device.unit_id), true},
  };
}

// Byte 0 of the payload is the profile and byte 1 the page. Fewer than two bytes, or the
// nothing-loaded marker in byte 0, fails the row.
CheckRow card_row(const Result<std::vector<std::uint8_t>>& showing) {
  if (!showing) return {"card", fmt::format("no redraw after RELOAD: {}", showing.error()), false};
  if (showing->size() < 2) return {"card", "device answered without saying what it is showing", false};
  if ((*showing)[0] == link::showing_nothing_loaded) {
    return {"card",
            "mounted, but no config loaded - run `korrimand sync` (a card written by an older companion no longer "
            "parses)",
            false};
  }
  return {"card", fmt::format("showing profile {} page {}", (*showing)[0], (*showing)[1]), true};
}

// Example: 44 frames in 0.1 s give 440 frames/s, which passes against a floor of 200. A zero or
// negative duration counts as infinite and passes.
CheckRow blit_row(std::size_t frames, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(frames) / seconds : std::numeric_limits<double>::infinity();
  return {"blit", fmt::format("{:.0f} frames/s (floor {:.0f})", rate, minimum_blit_rate), rate >= minimum_blit_rate};
}

CheckRow hid_row(const Result<bool>& arrived) {
  if (!arrived) return {"hid", arrived.error().render(), false};
  if (!*arrived) return {"hid", "no keystroke arrived - check the USB data lines", false};
  return {"hid", "keystroke reached the host", true};
}

std::string format_row(const CheckRow& row) {
  return fmt::format("{} {:<9} {}", row.pass ? "PASS" : "FAIL", row.label, row.detail);
}

Status run_selftest() {
  auto found = link::discover();
  if (!found) return fail(link::failure_report(found.error(), no_deck_answered));
  if (!found->device) return fail("handshake produced no device info");
  auto rows = run_checks(*found, *found->device);
  if (!rows) return std::unexpected(rows.error());
  for (const auto& row : *rows) log_line(format_row(row));
  // Counts the rows whose pass is false.
  const auto failed = static_cast<std::size_t>(std::ranges::count(*rows, false, &CheckRow::pass));
  if (failed > 0) return fail("{} of {} checks failed", failed, rows->size());
  log_line(fmt::format("all {} checks passed", rows->size()));
  return {};
}

}  // namespace korrimand
