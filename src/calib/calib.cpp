/*
 * Runs touch calibration over the deck link and builds the record the deck stores. calibrate_panel
 * sends an empty CALIBRATE frame, then for each of four corner targets redraws a crosshair through
 * wait_for_tap until a raw touch report arrives. It averages the two taps that share an edge on
 * each axis and passes them to fit_axis, which turns them into an origin and a 4096-based
 * multiplier. The record then goes back in a CALIBRATE frame as four little-endian 16-bit values,
 * and calibration_hex prints the same bytes as text.
 */
#include "calib/calib.h"

#include <algorithm>
#include <cmath>

#include "base/little_endian.h"
#include "home/log.h"
#include "render/raw.h"

namespace korrimand::calib {
namespace {

using Clock = std::chrono::steady_clock;
using link::FrameType;

// Pixel coordinate of the near crosshair centres on both axes; fit_axis measures the far target's
// distance from here, and tap_targets places the far centres the same 20 pixels in from the far
// edge.
constexpr int near_target = 20;
// Fixed-point 1.0 for the multiplier, so a pixel is (raw - origin) * multiplier / 4096.
constexpr double multiplier_unit = 4096.0;

// Both raw values of one touch report: the first follows the screen's y, the second its x.
struct RawTouch {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
};

// Rounds to the nearest integer and clamps to 0..65535 before the cast, so a negative or oversized
// value saturates instead of wrapping.
std::uint16_t rounded_multiplier(double multiplier) {
  return static_cast<std::uint16_t>(std::clamp(std::lround(multiplier), 0L, 65535L));
}

// Draws the crosshair on `target` every `tap_attempt` until a touch report arrives within `limit`.
Result<RawTouch> wait_for_tap(link::Link& deck, int number, Point target, const std::vector<std::uint8_t>& crosshair,
                              std::chrono::milliseconds limit) {
  link::discard_pending(deck);
  log_line(fmt::format("tap the crosshair ({}/4)", number));
  // One deadline covers every redraw, so `limit` bounds the whole tap rather than each attempt.
  const auto deadline = Clock::now() + limit;
  constexpr int half = crosshair_size / 2;
  while (Clock::now() < deadline) {
    // The picture's top-left is offset by half its side (10), putting its centre pixel on the
    // target; target (20, 20) draws over (10, 10) to (30, 30).
    if (auto drawn = link::blit(deck, target.x - half, target.y - half, crosshair_size, crosshair_size, crosshair); !drawn) {
      return std::unexpected(drawn.error());
    }
    // Each wait lasts the shorter of tap_attempt and what is left, so with 0.5 s left the last
    // wait is 0.5 s and the deadline is not overrun.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const auto attempt_end = Clock::now() + std::min<std::chrono::milliseconds>(tap_attempt, left);
    auto payload = link::wait_for(deck, FrameType::raw_touch, std::min<std::chrono::milliseconds>(tap_attempt, left));
    if (payload) {
      // Two 16-bit values at offsets 0 and 2 need 4 bytes; any extra bytes are ignored.
      if (payload->size() < 4) return fail("short RAW frame: {} bytes", payload->size());
      return RawTouch{u16_at(*payload, 0), u16_at(*payload, 2)};
    }
    // A wait that ran its course draws the crosshair again; anything that ended it early is the link failing.
    if (Clock::now() < attempt_end) return std::unexpected(payload.error());
  }
  return fail("no tap arrived");
}

// Averages in double so an odd sum keeps its half: 101 and 104 give 102.5.
double mean(std::uint16_t a, std::uint16_t b) { return (static_cast<double>(a) + static_cast<double>(b)) / 2.0; }

}  // namespace

Result<AxisFit> fit_axis(int far_target, double near_mean, double far_mean) {
  // Also keeps per_pixel away from zero, which would make the multiplier divide by nearly nothing.
  if (std::abs(far_mean - near_mean) < 1.0) {
    return fail("both edges read the same ({:.0f}); the panel is not resolving position", near_mean);
  }
  const double per_pixel = (far_mean - near_mean) / static_cast<double>(far_target - near_target);
  const double origin = near_mean - near_target * per_pixel;
  const double multiplier = multiplier_unit / per_pixel;
  // An axis whose readings fall from near to far gives a negative multiplier, which this range
  // rejects too.
  if (multiplier < 50.0 || multiplier > 30000.0) {
    return fail("implausible scale {:.0f} for this axis; taps were probably out of order", multiplier);
  }
  if (origin < -2000.0 || origin > 3000.0) {
    return fail("origin {:.0f} is off the panel; a tap probably missed its crosshair", origin);
  }
  return AxisFit{static_cast<std::int16_t>(std::clamp(std::lround(origin), -32768L, 32767L)),
                 rounded_multiplier(multiplier)};
}

// With origin 89, pixel = (raw - 89) * width / 812, so raw 901 maps to `width`; a 320-pixel width
// gives multiplier 320 * 4096 / 812 ≈ 1614.
Calibration fallback_calibration(int width, int height) {
  return Calibration{89, rounded_multiplier(width * multiplier_unit / 812.0), 171,
                     rounded_multiplier(height * multiplier_unit / 719.0)};
}

// width - 21 is the last pixel (width - 1) less 20; the order matters because calibrate_panel
// averages taps by index.
std::array<Point, 4> tap_targets(int width, int height) {
  const int right = width - 21;
  const int bottom = height - 21;
  return {Point{near_target, near_target}, Point{right, near_target}, Point{near_target, bottom}, Point{right, bottom}};
}

std::vector<std::uint8_t> crosshair_raw() {
  Canvas picture = make_canvas(crosshair_size, crosshair_size, Rgb{0, 0, 0});
  constexpr int centre = crosshair_size / 2;
  for (int i = 0; i < crosshair_size; ++i) {
    set_pixel(picture, i, centre, Rgb{255, 255, 255});
    set_pixel(picture, centre, i, Rgb{255, 255, 255});
  }
  return to_raw(picture, 0);
}

// Origins are cast to 16 unsigned bits, which keeps their two's-complement pattern: -5 goes out as
// 0xFFFB.
std::vector<std::uint8_t> calibration_payload(const Calibration& record) {
  std::vector<std::uint8_t> payload;
  append_u16(payload, static_cast<std::uint16_t>(record.x_origin));
  append_u16(payload, record.x_multiplier);
  append_u16(payload, static_cast<std::uint16_t>(record.y_origin));
  append_u16(payload, record.y_multiplier);
  return payload;
}

// Two digits per payload byte, in payload order; x_origin 89 starts the text with "5900".
std::string calibration_hex(const Calibration& record) {
  std::string text;
  for (const auto byte : calibration_payload(record)) text += fmt::format("{:02X}", byte);
  return text;
}

Status store_calibration(link::Link& deck, const Calibration& record) {
  return link::send(deck, FrameType::calibrate, calibration_payload(record));
}

Result<Calibration> calibrate_panel(link::Link& deck, int width, int height, std::chrono::milliseconds limit) {
  if (auto started = link::send(deck, FrameType::calibrate); !started) return std::unexpected(started.error());
  const auto crosshair = crosshair_raw();
  const auto targets = tap_targets(width, height);
  std::array<RawTouch, 4> taps{};
  for (std::size_t index = 0; index < taps.size(); ++index) {
    const int number = static_cast<int>(index) + 1;
    // Each tap gets the full `limit`; the first failure ends calibration, labelled with its tap
    // number.
    auto tap = context(wait_for_tap(deck, number, targets[index], crosshair, limit), "waiting for tap {} of 4", number);
    if (!tap) return std::unexpected(tap.error());
    taps[index] = *tap;
  }
  // The second raw value follows x; taps 0 and 2 sit on the left column and taps 1 and 3 on the
  // right.
  auto x = context(fit_axis(width - 21, mean(taps[0].second, taps[2].second), mean(taps[1].second, taps[3].second)),
                   "horizontal axis");
  if (!x) return std::unexpected(x.error());
  // The first raw value follows y; taps 0 and 1 are the top row and taps 2 and 3 the bottom.
  auto y = context(fit_axis(height - 21, mean(taps[0].first, taps[1].first), mean(taps[2].first, taps[3].first)),
                   "vertical axis");
  if (!y) return std::unexpected(y.error());
  const Calibration record{x->origin, x->multiplier, y->origin, y->multiplier};
  // Sent only after both axes fit, so a rejected fit returns without storing anything.
  if (auto stored = store_calibration(deck, record); !stored) return std::unexpected(stored.error());
  return record;
}

}  // namespace korrimand::calib
