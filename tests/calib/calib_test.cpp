#include "calib/calib.h"

#include <gtest/gtest.h>

#include "base/little_endian.h"

namespace korrimand::calib {
namespace {

struct FitCase {
  const char* what;
  int far_target;
  double near_mean;
  double far_mean;
  Result<AxisFit> expected;
};

TEST(FitAxis, FitsOrRefusesTheEdgeReadings) {
  const FitCase cases[] = {
      {"three raw units a pixel", 299, 200, 1037, AxisFit{140, 1365}},
      {"the fallback panel's x axis", 299, 139.75, 847.75, AxisFit{89, 1614}},
      {"an origin half way rounds away from zero", 299, 47.5, 884.5, AxisFit{-13, 1365}},
      {"taps out of order", 299, 1037, 200,
       fail("implausible scale -1365 for this axis; taps were probably out of order")},
      {"a scale too coarse", 219, 100, 20000, fail("implausible scale 41 for this axis; taps were probably out of order")},
      {"both taps on one spot", 219, 500, 500.5, fail("both edges read the same (500); the panel is not resolving position")},
      {"an origin past the panel", 299, 3200, 4037, fail("origin 3140 is off the panel; a tap probably missed its crosshair")},
      {"an origin far before it", 299, -2500, -1663, fail("origin -2560 is off the panel; a tap probably missed its crosshair")},
  };
  for (const auto& [what, far_target, near_mean, far_mean, expected] : cases) {
    SCOPED_TRACE(what);
    const auto fitted = fit_axis(far_target, near_mean, far_mean);
    ASSERT_EQ(fitted.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(*fitted, *expected);
    } else {
      EXPECT_EQ(fitted.error().render(), expected.error().render());
    }
  }
}

TEST(FallbackCalibration, FollowsThePanelSize) {
  EXPECT_EQ(fallback_calibration(320, 240), (Calibration{89, 1614, 171, 1367}));
  EXPECT_EQ(fallback_calibration(480, 320), (Calibration{89, 2421, 171, 1823}));
  EXPECT_EQ(fallback_calibration(20000, 240), (Calibration{89, 65535, 171, 1367}));  // kept within 16 bits
}

TEST(TapTargets, SitNearTheCornersInTapOrder) {
  EXPECT_EQ(tap_targets(320, 240), (std::array<Point, 4>{Point{20, 20}, Point{299, 20}, Point{20, 219}, Point{299, 219}}));
}

TEST(Crosshair, IsBlackWithAWhiteCross) {
  const auto raw = crosshair_raw();
  ASSERT_EQ(raw.size(), 21u * 21u * 2u);
  const auto at = [&](int x, int y) { return static_cast<unsigned>(raw[(y * 21 + x) * 2] << 8 | raw[(y * 21 + x) * 2 + 1]); };
  EXPECT_EQ(at(10, 0), 0xFFFFu);
  EXPECT_EQ(at(0, 10), 0xFFFFu);
  EXPECT_EQ(at(10, 10), 0xFFFFu);
  EXPECT_EQ(at(20, 10), 0xFFFFu);
  EXPECT_EQ(at(0, 0), 0u);
  EXPECT_EQ(at(9, 11), 0u);
  EXPECT_EQ(at(20, 20), 0u);
}

TEST(CalibrationRecord, IsFourLittleEndianValuesInPayloadOrder) {
  EXPECT_EQ(calibration_payload({89, 1614, 171, 1367}), (std::vector<std::uint8_t>{0x59, 0, 0x4E, 0x06, 0xAB, 0, 0x57, 0x05}));
  EXPECT_EQ(calibration_hex({89, 1614, 171, 1367}), "59004E06AB005705");
  EXPECT_EQ(calibration_hex({-13, 1365, 200, 1169}), "F3FF5505C8009104");
}

}  // namespace
}  // namespace korrimand::calib
