/*
 * Checks the live tile faces: the accent light each drawer picks for its state, how far its bars
 * are lit, how content shifts on a taller tile, the widget meter and text helpers, the meeting
 * ring and the clock dial. Every face is drawn on the one plain_tile fixture, so expected rows and
 * lit lengths assume its 80 x 64 size. Bar tests read pixels directly: a run of the lit colour
 * from x = 8, then one slate pixel where the run stops.
 */
#include "render/live_face.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "render/dial.h"
#include "render/widget_face.h"

namespace korrimand {
namespace {

// An 80 x 64 tile: the bar and row numbers in the tests below are measured against this width and
// height.
const LiveTile plain_tile{Rgb{0x37, 0x47, 0x7A}, std::nullopt, "Label", false, 80, 64};

// Fixes every field except type, warn and value, so the widget cases differ only in those three.
WidgetView widget(WidgetType type, WidgetWarn warn, std::optional<WidgetValue> value) {
  return WidgetView{type, warn, 100, "{value}", std::move(value), "", {}};
}

TEST(LiveFaces, AccentLightOfEveryFace) {
  using Draw = std::function<LiveFacePicture()>;
  // The lambdas capture t by reference; this is safe because it names the namespace-scope
  // plain_tile.
  const auto& t = plain_tile;
  // Holds a case name, used only in the failure message, the face to draw, and the light it must
  // show.
  const struct {
    const char* name;
    Draw draw;
    AccentLight light;
  } cases[] = {
      {"media playing", [&] { return draw_media_face(t, NowPlaying{"Song", "Band", true}); }, AccentLight::green},
      {"media paused", [&] { return draw_media_face(t, NowPlaying{"Song", "Band", false}); }, AccentLight::none},
      {"no media", [&] { return draw_media_face(t, std::nullopt); }, AccentLight::none},
      {"countdown running", [&] { return draw_timer_face(t, {90, 29, true}); }, AccentLight::blinking_green},
      {"countdown paused", [&] { return draw_timer_face(t, {90, 29, false}); }, AccentLight::none},
      {"countdown finished", [&] { return draw_timer_face(t, {90, 95, true}); }, AccentLight::blinking_amber},
      {"countdown finished, paused", [&] { return draw_timer_face(t, {90, 90, false}); }, AccentLight::blinking_amber},
      {"stopwatch running", [&] { return draw_timer_face(t, {0, 4000, true}); }, AccentLight::blinking_green},
      {"stopwatch never started", [&] { return draw_timer_face(t, {0, 0, false}); }, AccentLight::none},
      {"disk idle", [&] { return draw_disk_face(t, {0, 10, 10}); }, AccentLight::none},
      {"disk busy", [&] { return draw_disk_face(t, {1, 0, 0}); }, AccentLight::green},
      {"disk 79", [&] { return draw_disk_face(t, {79, 0, 0}); }, AccentLight::green},
      {"disk 80", [&] { return draw_disk_face(t, {80, 0, 0}); }, AccentLight::amber},
      {"meeting in 2h05", [&] { return draw_meeting_face(t, MeetingView{"Review", 7500}); }, AccentLight::green},
      {"meeting in 301 s", [&] { return draw_meeting_face(t, MeetingView{"Review", 301}); }, AccentLight::green},
      {"meeting in 300 s", [&] { return draw_meeting_face(t, MeetingView{"Review", 300}); }, AccentLight::amber},
      {"meeting in 30 s", [&] { return draw_meeting_face(t, MeetingView{"Review", 30}); }, AccentLight::amber},
      {"meeting begun", [&] { return draw_meeting_face(t, MeetingView{"Review", 0}); }, AccentLight::blinking_amber},
      {"no meeting", [&] { return draw_meeting_face(t, std::nullopt); }, AccentLight::none},
      {"oracle", [&] { return draw_oracle_face(t, std::string("Mail")); }, AccentLight::green},
      {"no oracle", [&] { return draw_oracle_face(t, std::nullopt); }, AccentLight::none},
      {"unknown widget", [&] { return draw_widget_face(t, std::nullopt); }, AccentLight::amber},
      {"arc at 0", [&] { return draw_widget_face(t, widget(WidgetType::arc, WidgetWarn::high, 0.0)); }, AccentLight::none},
      {"arc at 50", [&] { return draw_widget_face(t, widget(WidgetType::arc, WidgetWarn::high, 50.0)); }, AccentLight::green},
      {"arc high at 80", [&] { return draw_widget_face(t, widget(WidgetType::arc, WidgetWarn::high, 80.0)); }, AccentLight::amber},
      {"arc on a text", [&] { return draw_widget_face(t, widget(WidgetType::arc, WidgetWarn::high, std::string("n/a"))); }, AccentLight::none},
      {"metric low at 20", [&] { return draw_widget_face(t, widget(WidgetType::metric, WidgetWarn::low, 20.0)); }, AccentLight::amber},
      {"metric low at 21", [&] { return draw_widget_face(t, widget(WidgetType::metric, WidgetWarn::low, 21.0)); }, AccentLight::green},
      {"spark never at 100", [&] { return draw_widget_face(t, widget(WidgetType::spark, WidgetWarn::never, 100.0)); }, AccentLight::green},
      {"text without a value", [&] { return draw_widget_face(t, widget(WidgetType::text, WidgetWarn::high, std::nullopt)); }, AccentLight::none},
      {"progress on a truth", [&] { return draw_widget_face(t, widget(WidgetType::progress, WidgetWarn::high, true)); }, AccentLight::none},
      {"status high, true", [&] { return draw_widget_face(t, widget(WidgetType::status, WidgetWarn::high, true)); }, AccentLight::amber},
      {"status high, false", [&] { return draw_widget_face(t, widget(WidgetType::status, WidgetWarn::high, false)); }, AccentLight::green},
      {"status low, true number", [&] { return draw_widget_face(t, widget(WidgetType::status, WidgetWarn::low, 3.0)); }, AccentLight::green},
      {"status low, absent", [&] { return draw_widget_face(t, widget(WidgetType::status, WidgetWarn::low, std::nullopt)); }, AccentLight::amber},
      {"status never", [&] { return draw_widget_face(t, widget(WidgetType::status, WidgetWarn::never, true)); }, AccentLight::none},
  };
  // The name is streamed into the failure, so a wrong light reports which case it was.
  for (const auto& c : cases) EXPECT_EQ(c.draw().light, c.light) << c.name;
}

// The lit pixels of a bar's middle row, counted from its left end at x = 8.
int lit_length(const Canvas& canvas, int y, Rgb lit) {
  // Counting starts at the bar's left margin, x = 8.
  int length = 0;
  while (pixel_at(canvas, 8 + length, y) == lit && 8 + length < canvas.width - 8) ++length;
  // The loop also stops at width - 8, so a full bar on an 80-wide tile counts 64 and no more.
  return length;
}

// Lit lengths come from percent of 64. For 61 of 90 s left, 67 % gives 64 * 67 / 100 = 42.88, kept
// as 42. Progress at 90 gives 57.6, kept as 57. Disk at 50 lights 32 and disk at 100 lights all 64
// in warn colour.
TEST(LiveFaces, BarsAreLitInProportion) {
  // Bars are width - 16 = 64 pixels on an 80-wide tile.
  const struct {
    const char* name;
    LiveFacePicture picture;
    int row;
    Rgb colour;
    int lit;
  } cases[] = {
      {"countdown of 100 s, 25 gone", draw_timer_face(plain_tile, {100, 25, true}), 49, live_colour::blue, 48},
      {"countdown of 90 s, 61 left", draw_timer_face(plain_tile, {90, 29, true}), 49, live_colour::blue, 42},  // 67 %
      {"stopwatch at 2:15", draw_timer_face(plain_tile, {0, 135, true}), 49, live_colour::blue, 16},
      {"finished countdown", draw_timer_face(plain_tile, {90, 90, false}), 49, live_colour::warn, 0},
      {"disk at 50", draw_disk_face(plain_tile, {50, 0, 0}), 23, live_colour::ok, 32},
      {"disk at 100", draw_disk_face(plain_tile, {100, 0, 0}), 23, live_colour::warn, 64},
      {"metric at 25", draw_widget_face(plain_tile, widget(WidgetType::metric, WidgetWarn::high, 25.0)), 23, live_colour::ok, 16},
      {"progress at 90", draw_widget_face(plain_tile, widget(WidgetType::progress, WidgetWarn::high, 90.0)), 30, live_colour::warn, 57},
  };
  // Each bar is checked on its own row: 49 for the timer, 23 for disk and metric, 30 for progress.
  for (const auto& c : cases) {
    EXPECT_EQ(lit_length(c.picture.canvas, c.row, c.colour), c.lit) << c.name;
    // When the bar is not full, the first pixel after the run must be slate, the unlit track. This
    // proves the run ended at the track and not at some stray colour. At 64 that pixel would lie
    // in the margin.
    if (c.lit < 64) {
      EXPECT_EQ(pixel_at(c.picture.canvas, 8 + c.lit, c.row), live_colour::slate) << c.name;
    }
  }
}

// The extra 32 rows move the bar 16 lower, and the 106 width gives a 90-pixel bar, half of it 45.
TEST(LiveFaces, ContentMovesDownOnTallerTiles) {
  LiveTile tall = plain_tile;
  tall.height = 96;  // 16 pixels lower
  tall.width = 106;  // bars keep an 8-pixel margin
  const Canvas canvas = draw_disk_face(tall, {50, 0, 0}).canvas;
  EXPECT_EQ(lit_length(canvas, 23 + 16, live_colour::ok), 45);
  // The old row no longer shows the bar, so the bar moved rather than grew taller.
  EXPECT_NE(pixel_at(canvas, 8, 23), live_colour::ok);
}

// Percent is truncated, 42.9 giving 42, and clamped to 0..100. A zero max gives 100 for a positive
// value and 0 for zero. Warnings start at 80 and above for high and at 20 and below for low. never
// never warns.
TEST(WidgetFaces, MeterArithmetic) {
  const struct {
    double value;
    double max;
    int percent;
  } percents[] = {{0, 100, 0}, {42.9, 100, 42}, {5, 10, 50}, {250, 100, 100}, {-3, 100, 0}, {1, 0, 100}, {0, 0, 0}};
  for (const auto& c : percents) EXPECT_EQ(meter_percent(c.value, c.max), c.percent) << c.value << "/" << c.max;

  const struct {
    WidgetWarn warn;
    int percent;
    bool warns;
  } levels[] = {{WidgetWarn::high, 79, false}, {WidgetWarn::high, 80, true},  {WidgetWarn::low, 20, true},
                {WidgetWarn::low, 21, false},  {WidgetWarn::never, 0, false}, {WidgetWarn::never, 100, false}};
  for (const auto& c : levels) EXPECT_EQ(meter_warns(c.warn, c.percent), c.warns) << static_cast<int>(c.warn) << " " << c.percent;
}

// Every "{value}" is replaced, and near-miss placeholders stay as written.
TEST(WidgetFaces, TextsAndTruth) {
  EXPECT_EQ(widget_text("{value}", "42"), "42");
  EXPECT_EQ(widget_text("CPU {value}% ({value})", "7"), "CPU 7% (7)");
  EXPECT_EQ(widget_text("load {value}", ""), "load ");
  EXPECT_EQ(widget_text("{val} {value", "1"), "{val} {value");

  // Numbers are true unless zero, negatives included. Strings are true unless empty, so "off" is
  // true.
  EXPECT_TRUE(value_truth(true));
  EXPECT_FALSE(value_truth(false));
  EXPECT_TRUE(value_truth(-0.5));
  EXPECT_FALSE(value_truth(0.0));
  EXPECT_TRUE(value_truth(std::string("off")));
  EXPECT_FALSE(value_truth(std::string()));
}

// A one-hour meeting. The orange ring shows the lead-in for up to 600 s before start, and its
// fraction is the lead time left: 150 / 600 = 0.25. From start the ring is green with the meeting
// time left: 2700 / 3600 = 0.75 at 900 s in. At end there is no ring.
TEST(Dial, MeetingRing) {
  const std::int64_t start = 1'000'000;
  const std::int64_t end = start + 3600;
  const Rgb orange{0xFF, 0x8A, 0x3D};
  const Rgb green{0x00, 0xF4, 0xB0};
  const struct {
    std::int64_t now;
    std::optional<Rgb> colour;
    double fraction;
  } cases[] = {
      {start - 601, std::nullopt, 0}, {start - 600, orange, 1.0}, {start - 150, orange, 0.25},
      {start, green, 1.0},            {start + 900, green, 0.75}, {end - 1, green, 1.0 / 3600},
      {end, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const auto ring = meeting_ring(start, end, c.now);
    ASSERT_EQ(ring.has_value(), c.colour.has_value()) << c.now - start;
    if (!ring) continue;
    EXPECT_EQ(ring->colour, *c.colour) << c.now - start;
    EXPECT_DOUBLE_EQ(ring->fraction, c.fraction) << c.now - start;
  }
  // A meeting without length still counts down through its one second.
  EXPECT_DOUBLE_EQ(meeting_ring(start, start, start - 60)->fraction, 0.1);
  // At start, a zero-length meeting has already reached its end, so no ring is shown.
  EXPECT_FALSE(meeting_ring(start, start, start).has_value());
}

// The dial is drawn over a copy of the screen colour, so the corners and the point (3, 5) outside
// the round face keep that colour.
TEST(Dial, CornersShowTheBackdropAndTheHandsMove) {
  const Rgb screen{0x0B, 0x4A, 0x44};
  const DialFace face = make_dial_face(make_canvas(dial_size, dial_size, screen));
  const Canvas morning = draw_clock_dial(face, {9, 0, 0});
  // Only the third time field differs from morning, and the picture must change.
  const Canvas later = draw_clock_dial(face, {9, 0, 30});
  ASSERT_EQ(morning.width, dial_size);
  ASSERT_EQ(morning.height, dial_size);
  for (const auto& [x, y] : {std::pair{0, 0}, {43, 0}, {0, 43}, {43, 43}, {3, 5}}) {
    EXPECT_EQ(pixel_at(morning, x, y), screen) << x << "," << y;
  }
  EXPECT_NE(morning, later);
  EXPECT_EQ(draw_clock_dial(face, {21, 0, 0}), morning);  // twelve hours apart, the same hands
}

}  // namespace
}  // namespace korrimand
