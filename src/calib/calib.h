#pragma once
// Touch calibration: the deck keeps an origin and a multiplier per axis, so a pixel is
// (raw - origin) * multiplier / 4096. They are fitted from four taps on crosshairs near the corners,
// or set to the fallback for the panel's size. The panel's raw axes are crossed with the screen's:
// a touch report's first value follows y, its second x.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "link/link.h"

namespace korrimand::calib {

/// The CALIBRATE frame's 8-byte record, in its order: four 16-bit little-endian values.
struct Calibration {
  std::int16_t x_origin = 0;
  std::uint16_t x_multiplier = 0;
  std::int16_t y_origin = 0;
  std::uint16_t y_multiplier = 0;
  bool operator==(const Calibration&) const = default;
};

/// One axis of the record.
struct AxisFit {
  std::int16_t origin = 0;
  std::uint16_t multiplier = 0;
  bool operator==(const AxisFit&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

/// The crosshair picture's side, in pixels; its centre is row and column 10.
inline constexpr int crosshair_size = 21;

/// How long one tap may take to arrive, and how long each drawing of its crosshair waits.
inline constexpr std::chrono::seconds tap_limit{60};
inline constexpr std::chrono::seconds tap_attempt{2};

/// Origin and multiplier from the mean raw readings at the near edge (coordinate 20) and at the far
/// target `far_target`; fails on readings no working panel gives.
[[nodiscard]] Result<AxisFit> fit_axis(int far_target, double near_mean, double far_mean);

/// The compiled fallback for a panel of that size.
[[nodiscard]] Calibration fallback_calibration(int width, int height);

/// The four crosshair centres, in tap order: top left, top right, bottom left, bottom right.
[[nodiscard]] std::array<Point, 4> tap_targets(int width, int height);

/// The crosshair in the panel's RAW format: black, with a white row and column through its centre.
[[nodiscard]] std::vector<std::uint8_t> crosshair_raw();

/// The CALIBRATE payload of the record.
[[nodiscard]] std::vector<std::uint8_t> calibration_payload(const Calibration& record);

/// The payload as 16 upper-case hexadecimal digits, as factory-log.csv records it.
[[nodiscard]] std::string calibration_hex(const Calibration& record);

/// Sends the record in a CALIBRATE frame, which ends the deck's raw reporting.
[[nodiscard]] Status store_calibration(link::Link& deck, const Calibration& record);

/// Puts the deck into raw reporting, has the user tap the four crosshairs of a `width` x `height`
/// panel (each tap given `limit` to arrive), fits both axes and sends the record, which it returns.
[[nodiscard]] Result<Calibration> calibrate_panel(link::Link& deck, int width, int height,
                                                  std::chrono::milliseconds limit = tap_limit);

}  // namespace korrimand::calib
