/*
 * Renders every kind of deck picture (tile faces, backdrop slots, notice cards, dials, application
 * icons and live faces) from generated inputs and compares each with a golden PNG. SetUp encodes
 * two generated pictures into a scratch folder, which the renderers read by file name through
 * folder(). check is the single comparison point: it needs the rendering to have succeeded, then
 * either rewrites the golden when KORRIMAND_UPDATE_GOLDEN is set or demands byte-for-byte equality
 * with the decoded golden. On a mismatch it counts the differing pixels and saves the new
 * rendering in the test temporary directory.
 */
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/built_paths.h"
#include "support/scratch_dir.h"
#include "render/app_icon.h"
#include "render/dial.h"
#include "render/face.h"
#include "render/font.h"
#include "render/live_face.h"
#include "render/notice_card.h"
#include "picture/image.h"
#include "render/raw.h"
#include "render/screen.h"
#include "render/widget_face.h"
#include "support/whole_file.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// Goldens are read from, and in update mode written to, this folder rather than the per-test
// scratch folder.
const fs::path golden_dir = fs::path(test::built::test_data) / "render" / "golden";

// A logo on a transparent square: a ring with a soft edge around a solid disc, in two colours.
Image logo_picture() {
  Image image{256, 256, {}};
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // The centre 127.5 sits between the middle pixels, so the rings are symmetric across the 256
      // x 256 square.
      const double distance = std::hypot(x - 127.5, y - 127.5);
      const bool disc = distance < 60;
      // The product is non-zero only for distances between 80 and 100 and ramps over one unit at
      // each side, e.g. at 80.5 it is 1 x 0.5, giving alpha lround(127.5) = 128; pixels between 60
      // and 80 stay fully transparent.
      const double edge = std::clamp(100.0 - distance, 0.0, 1.0) * std::clamp(distance - 80.0, 0.0, 1.0);
      const auto alpha = static_cast<std::uint8_t>(disc ? 255 : std::lround(edge * 255));
      // Each pixel is appended as four bytes in R, G, B, A order, row by row, ending at 256 x 256
      // x 4 bytes.
      image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(disc ? 250 : 255),
                                           static_cast<std::uint8_t>(disc ? 190 : 80), static_cast<std::uint8_t>(disc ? 40 : 60),
                                           alpha});
    }
  }
  return image;
}

// A 640 x 480 landscape: sky gradient, a sun, hills, and fine stripes that show how well the
// reduction filters.
Image backdrop_picture() {
  Image image{640, 480, {}};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const double hill = 300 + 40 * std::sin(x / 70.0);
      // The sky changes with y in whole-number steps: (40, 80, 200) at y = 0 and (159, 175, 121)
      // at y = 479.
      std::array<int, 3> colour = {40 + y / 4, 80 + y / 5, 200 - y / 6};
      if (std::hypot(x - 480.0, y - 120.0) < 50) colour = {255, 220, 90};
      // Later tests overwrite earlier ones, so ground below the hill line wins over sky and sun;
      // its green alternates between 120 and 150 every four columns, which makes the fine stripes.
      if (y > hill) colour = {30, 120 + (x / 4 % 2) * 30, 50};
      for (const int channel : colour) image.rgba.push_back(static_cast<std::uint8_t>(channel));
      image.rgba.push_back(255);
    }
  }
  return image;
}

class GoldenFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    // value() assumes encoding succeeded; the file names are the ones the tile and screen specs
    // below refer to.
    folder_.write("logo.png", encode_png(logo_picture()).value());
    folder_.write("hills.png", encode_png(backdrop_picture()).value());
  }

  // Builds the screen backdrop from hills.png for a grid of cols x rows slots, with the tint
  // narrowed to one byte.
  Backdrop backdrop(int tint, int cols, int rows) {
    const auto built = build_backdrop(ScreenSpec{"#0b1a14", "hills.png", static_cast<std::uint8_t>(tint)},
                                      folder(), cols, rows);
    // The build must succeed and also yield a backdrop: the outer layer is the result, the inner
    // one whether a backdrop exists.
    EXPECT_TRUE(built.has_value() && built->has_value());
    return **built;
  }

  // Renders the face, then compares it with the golden picture, or writes the golden picture when
  // KORRIMAND_UPDATE_GOLDEN is set.
  void check(const std::string& name, const Result<RawBytes>& raw, int width, int height) {
    // A failed assertion returns from check only, so the calling test goes on to its next picture.
    ASSERT_TRUE(raw.has_value()) << raw.error().render();
    const fs::path golden = golden_dir / (name + ".png");
    // In update mode the rendering becomes the new golden and nothing is compared.
    if (std::getenv("KORRIMAND_UPDATE_GOLDEN") != nullptr) {
      fs::create_directories(golden_dir);
      ASSERT_TRUE(platform::replace_file(golden, raw_to_png(*raw, width, height).value()).has_value());
      return;
    }
    const auto bytes = platform::read_file(golden, test::whole_file);
    ASSERT_TRUE(bytes.has_value()) << golden << ": " << bytes.error().render();
    const auto expected = decode_image(*bytes);
    ASSERT_TRUE(expected.has_value()) << golden;
    ASSERT_EQ(expected->width, width) << name;
    ASSERT_EQ(expected->height, height) << name;
    // The golden is turned back into raw bytes through the same to_raw path as the renders, so
    // equality is judged on raw bytes, not on PNG files.
    const RawBytes wanted = to_raw(image_to_canvas(*expected), 0);
    if (wanted == *raw) return;
    int differing = 0;
    // Raw data holds two bytes per pixel, so a pair that differs in either byte counts as one
    // pixel.
    for (std::size_t at = 0; at < wanted.size(); at += 2) differing += wanted[at] != (*raw)[at] || wanted[at + 1] != (*raw)[at + 1];
    const fs::path actual = fs::path(::testing::TempDir()) / (name + ".actual.png");
    (void)platform::replace_file(actual, raw_to_png(*raw, width, height).value());
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden << "; this rendering is in " << actual;
  }

  // Renderers resolve icon and backdrop file names against this folder.
  const fs::path& folder() const { return folder_.path(); }

  test::ScratchDir folder_;
};

// An empty icon name gives a tile with no picture; the default background serves most faces below.
TileSpec tile(std::string label, std::string icon = "", std::string bg = "#37477a") {
  TileSpec spec;
  spec.label = std::move(label);
  spec.icon = std::move(icon);
  spec.bg = std::move(bg);
  return spec;
}

// Adds a hold action with the key chord ctrl+z, which the hold_mark faces show or hide.
TileSpec held(TileSpec spec) {
  spec.hold = ActionSpec{.type = ActionType::key, .chord = "ctrl+z"};
  return spec;
}

// hold_mark_off passes false in the second field instead, and brightness_100 sets the first to
// 100.
constexpr RenderOptions plain{0, true};

TEST_F(GoldenFaces, Faces) {
  check("label_only", render_face(tile("Play"), folder(), std::nullopt, 80, 64, plain), 80, 64);
  check("picture_and_label", render_face(tile("Photos", "logo.png", "#1e6b52"), folder(), std::nullopt, 80, 64, plain),
        80, 64);
  check("picture_only_light", render_face(tile("", "logo.png", "#e8e4d8"), folder(), std::nullopt, 80, 96, plain), 80, 96);
  check("hold_mark_on", render_face(held(tile("Undo")), folder(), std::nullopt, 80, 64, plain), 80, 64);
  check("hold_mark_off", render_face(held(tile("Undo")), folder(), std::nullopt, 80, 64, {0, false}), 80, 64);
  check("brightness_100", render_face(tile("Play"), folder(), std::nullopt, 80, 64, {100, true}), 80, 64);
  TileSpec live = held(tile("Now playing"));
  // A tile carrying a default LiveFace goes through render_face like any other and is stored as
  // the placeholder golden.
  live.live = LiveFace{};
  check("placeholder", render_face(live, folder(), std::nullopt, 80, 64, plain), 80, 64);
}

TEST_F(GoldenFaces, OverABackdrop) {
  // Tints 0 and 60 give separate goldens, named by the tint, for the same three slots of a 4 x 3
  // grid.
  for (const int tint : {0, 60}) {
    const Backdrop screen = backdrop(tint, 4, 3);
    const auto suffix = std::to_string(tint);
    check("backdrop_tint" + suffix + "_label", render_face(tile("Mail"), folder(), slot_piece(screen, 2), 80, 64, plain),
          80, 64);
    check("backdrop_tint" + suffix + "_picture",
          render_face(held(tile("Sun", "logo.png")), folder(), slot_piece(screen, 6), 80, 64, plain), 80, 64);
    // An empty slot has no render result of its own, so its canvas is packed with to_raw and
    // wrapped in a Result to go through check.
    check("backdrop_tint" + suffix + "_empty", Result<RawBytes>(to_raw(empty_slot_face(screen, 7), 0)), 80, 64);
  }
}

TEST_F(GoldenFaces, WideAndTallSlots) {
  // A 2 x 1 grid makes each slot larger, and slot 1 is rendered at 160 x 192.
  const Backdrop two_by_one = backdrop(30, 2, 1);
  check("slot_2x1", render_face(tile("Record", "logo.png", "#7a2e37"), folder(), slot_piece(two_by_one, 1), 160, 192, plain),
        160, 192);
  const Backdrop three_by_two = backdrop(30, 3, 2);
  // The size comes from tile_rect for slot 5 of a 3 x 2 grid, so the face and the golden use the
  // same width and height.
  const TileRect last = tile_rect(3, 2, 5);
  check("slot_3x2", render_face(held(tile("Deploy", "logo.png")), folder(), slot_piece(three_by_two, 5), last.width,
                                last.height, plain),
        last.width, last.height);
}

// A notice's card over the strip: a one-line notice from a named source, and one whose text fills
// both lines (cut at 31 characters, not at words) from a source written in lower case, over a
// strip of the profile's own colour.
TEST_F(GoldenFaces, NoticeCards) {
  const Rgb slate{0x28, 0x2C, 0x38};
  const Rgb teal{0x0B, 0x4A, 0x44};
  const auto card = [](Rgb colour, std::string_view source, std::string_view text) {
    return Result<RawBytes>(
        to_raw(draw_notice_card(make_canvas(notice_card_width, notice_card_height, colour), colour, source, text), 0));
  };
  check("notice_short", card(slate, "CI", "build done"), notice_card_width, notice_card_height);
  // fit_label at 62 keeps 60 characters and appends "..", filling the two lines of 31.
  check("notice_two_lines",
        card(teal, "slack", fit_label("Anna: the release notes are ready for review, see the thread in #deck-release", 62)),
        notice_card_width, notice_card_height);
}

// The dial at two times of day (so every hand moves), on the default strip and on a coloured one,
// and the meeting ring ten minutes before, half-way to the start, and a quarter from the end.
TEST_F(GoldenFaces, Dial) {
  const auto dial = [](const Canvas& picture) { return Result<RawBytes>(to_raw(picture, 0)); };
  const DialFace slate = make_dial_face(make_canvas(dial_size, dial_size, default_screen_colour));
  const DialFace teal = make_dial_face(make_canvas(dial_size, dial_size, Rgb{0x0B, 0x4A, 0x44}));
  check("dial_0310", dial(draw_clock_dial(slate, {15, 10, 25})), dial_size, dial_size);
  check("dial_1052", dial(draw_clock_dial(teal, {10, 52, 47})), dial_size, dial_size);
  // Any base time works; only the offsets from it matter.
  const std::int64_t start = 1'000'000;
  // Now is 300 seconds before a meeting of 1800 seconds; meeting_ring must return a ring here,
  // since it is dereferenced directly.
  check("dial_meeting_soon", dial(draw_ring_dial(slate, *meeting_ring(start, start + 1800, start - 300))), dial_size,
        dial_size);
  // Now is 1350 seconds into the 1800-second meeting, leaving 450, a quarter of it.
  check("dial_meeting_during", dial(draw_ring_dial(slate, *meeting_ring(start, start + 1800, start + 1350))), dial_size,
        dial_size);
}

// A little pixel-art icon, 8 x 8: a green frame with half-transparent corners around a blue
// square; enlarged by repeating pixels.
Image pixel_art_icon() {
  Image image{8, 8, {}};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool frame = x == 0 || y == 0 || x == 7 || y == 7;
      const bool corner = (x == 0 || x == 7) && (y == 0 || y == 7);
      if (frame) {
        // Corner pixels are half transparent (alpha 128); the rest of the frame is opaque.
        image.rgba.insert(image.rgba.end(), {40, 200, 90, static_cast<std::uint8_t>(corner ? 128 : 255)});
      } else {
        image.rgba.insert(image.rgba.end(), {30, 110, 230, 255});
      }
    }
  }
  return image;
}

// The application icon's place: the logo reduced and posterised over the default strip and over a
// coloured one, a small icon enlarged, a wide one fitted across, and the letter square.
TEST_F(GoldenFaces, ApplicationIcons) {
  const auto icon = [](const Image& picture, Rgb strip) {
    // Each icon is drawn onto a fresh square of the strip colour, and only its picture is
    // compared.
    return Result<RawBytes>(make_app_icon_entry(picture, "x", make_canvas(app_icon_size, app_icon_size, strip), 0).picture);
  };
  // A 64 x 16 picture, four times wider than tall, whose red rises by 4 per column from 0 to 252.
  Image wide{64, 16, {}};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 64; ++x) wide.rgba.insert(wide.rgba.end(), {static_cast<std::uint8_t>(x * 4), 60, 200, 255});
  }
  check("app_icon_logo", icon(logo_picture(), default_screen_colour), app_icon_size, app_icon_size);
  check("app_icon_logo_teal", icon(logo_picture(), Rgb{0x0B, 0x4A, 0x44}), app_icon_size, app_icon_size);
  check("app_icon_pixel_art", icon(pixel_art_icon(), default_screen_colour), app_icon_size, app_icon_size);
  check("app_icon_wide", icon(wide, default_screen_colour), app_icon_size, app_icon_size);
  // With no picture and an empty canvas, the entry is built from the name "code.exe" alone; this
  // is the letter square.
  check("app_icon_letter", make_app_icon_entry(std::nullopt, "code.exe", Canvas{}, 0).picture, app_icon_size,
        app_icon_size);
}

WidgetView widget_view(WidgetType type, WidgetWarn warn, std::optional<WidgetValue> value, std::string shown,
                       std::string format = "{value}") {
  // The remaining fields are fixed at 100 and an empty last member, so the cases differ only in
  // type, warning, value, shown text and format.
  return WidgetView{type, warn, 100, std::move(format), std::move(value), std::move(shown), {}};
}

// Every form of every live face on an 80 x 64 tile; the lights they come with are checked beside.
TEST_F(GoldenFaces, LiveFaces) {
  const LiveTile media{Rgb{0x2A, 0x2F, 0x4A}, std::nullopt, "Now playing", false, 80, 64};
  const LiveTile timer{Rgb{0x1E, 0x4B, 0x6B}, std::nullopt, "Tea", true, 80, 64};
  const LiveTile disk{Rgb{0x33, 0x3A, 0x2E}, std::nullopt, "Disk", false, 80, 64};
  const LiveTile meeting{Rgb{0x3B, 0x2A, 0x4D}, std::nullopt, "Next", false, 80, 64};
  const LiveTile oracle{Rgb{0x37, 0x47, 0x7A}, std::nullopt, "Oracle", false, 80, 64};
  const LiveTile gauge{Rgb{0x22, 0x26, 0x30}, std::nullopt, "CPU", false, 80, 64};
  std::vector<float> history;
  // 80 samples: a sine of amplitude 25 around 30 plus a repeating step from 0 to 18, so values
  // stay between 5 and 73.
  for (int i = 0; i < 80; ++i) history.push_back(static_cast<float>(30 + 25 * std::sin(i / 5.0) + (i % 7) * 3));
  WidgetView spark = widget_view(WidgetType::spark, WidgetWarn::high, 61.0, "61", "cpu {value}%");
  spark.history = history;
  // Each case pairs a face's picture with the light it must report; the picture goes through check
  // and the light is compared beside it.
  const struct {
    const char* name;
    LiveFacePicture face;
    AccentLight light;
  } cases[] = {
      {"live_media_playing", draw_media_face(media, NowPlaying{"Bohemian Rhapsody (Remastered 2011)", "Queen", true}),
       AccentLight::green},
      {"live_media_paused", draw_media_face(media, NowPlaying{"Clair de lune", "Claude Debussy", false}), AccentLight::none},
      {"live_media_none", draw_media_face(media, std::nullopt), AccentLight::none},
      {"live_timer_running", draw_timer_face(timer, {90, 29, true}), AccentLight::blinking_green},
      {"live_timer_two_hours", draw_timer_face(timer, {7200, 0, true}), AccentLight::blinking_green},
      {"live_timer_finished", draw_timer_face(timer, {90, 130, true}), AccentLight::blinking_amber},
      {"live_stopwatch_paused", draw_timer_face(timer, {0, 75, false}), AccentLight::none},
      {"live_disk_idle", draw_disk_face(disk, {0, 0, 0}), AccentLight::none},
      {"live_disk_working", draw_disk_face(disk, {35, 640, 1500}), AccentLight::green},
      {"live_disk_busy", draw_disk_face(disk, {85, 1999, 12345}), AccentLight::amber},
      {"live_meeting_soon", draw_meeting_face(meeting, MeetingView{"Standup", 30}), AccentLight::amber},
      {"live_meeting_later", draw_meeting_face(meeting, MeetingView{"Design review with the platform team", 7500}),
       AccentLight::green},
      {"live_meeting_days", draw_meeting_face(meeting, MeetingView{"Offsite", 3 * 86400}), AccentLight::green},
      {"live_meeting_now", draw_meeting_face(meeting, MeetingView{"Weekly sync", -120}), AccentLight::blinking_amber},
      {"live_meeting_none", draw_meeting_face(meeting, std::nullopt), AccentLight::none},
      {"live_oracle_short", draw_oracle_face(oracle, std::string("Mail")), AccentLight::green},
      {"live_oracle_long", draw_oracle_face(oracle, std::string("Screenshot region")), AccentLight::green},
      {"live_oracle_none", draw_oracle_face(oracle, std::nullopt), AccentLight::none},
      {"live_widget_unknown", draw_widget_face(gauge, std::nullopt), AccentLight::amber},
      {"live_widget_arc", draw_widget_face(gauge, widget_view(WidgetType::arc, WidgetWarn::high, 65.0, "65", "{value}%")),
       AccentLight::green},
      {"live_widget_arc_warn", draw_widget_face(gauge, widget_view(WidgetType::arc, WidgetWarn::high, 92.5, "92.5")),
       AccentLight::amber},
      {"live_widget_arc_text", draw_widget_face(gauge, widget_view(WidgetType::arc, WidgetWarn::high, std::string("n/a"), "n/a")),
       AccentLight::none},
      {"live_widget_spark", draw_widget_face(gauge, spark), AccentLight::green},
      {"live_widget_metric", draw_widget_face(gauge, widget_view(WidgetType::metric, WidgetWarn::low, 15.0, "15", "{value} GB")),
       AccentLight::amber},
      {"live_widget_text", draw_widget_face(gauge, widget_view(WidgetType::text, WidgetWarn::never, std::string("build green"), "build green")),
       AccentLight::none},
      {"live_widget_progress", draw_widget_face(gauge, widget_view(WidgetType::progress, WidgetWarn::high, 40.0, "40", "{value} of 100")),
       AccentLight::green},
      {"live_widget_status_on", draw_widget_face(gauge, widget_view(WidgetType::status, WidgetWarn::low, true, "on", "VPN {value}")),
       AccentLight::green},
      {"live_widget_status_off", draw_widget_face(gauge, widget_view(WidgetType::status, WidgetWarn::high, false, "off", "Mic {value}")),
       AccentLight::green},
  };
  for (const auto& c : cases) {
    // Every face in this table is 80 x 64, matching the LiveTile sizes above.
    check(c.name, Result<RawBytes>(to_raw(c.face.canvas, 0)), 80, 64);
    EXPECT_EQ(c.face.light, c.light) << c.name;
  }
}

// Live faces over a backdrop piece and on slots of other sizes, where the content moves to the
// middle of the tile.
TEST_F(GoldenFaces, LiveFacesOverBackdropsAndOtherSlots) {
  const Backdrop screen = backdrop(40, 4, 3);
  // The second field carries the backdrop piece of slot 5, which the timer face is drawn over.
  const LiveTile over{Rgb{0x1E, 0x4B, 0x6B}, slot_piece(screen, 5), "Tea", false, 80, 64};
  check("live_timer_backdrop", Result<RawBytes>(to_raw(draw_timer_face(over, {300, 100, true}).canvas, 0)), 80, 64);
  const Backdrop three_by_two = backdrop(40, 3, 2);
  // Slot 4 of a 3 x 2 grid sets both the tile size and the golden size for the three faces below.
  const TileRect rect = tile_rect(3, 2, 4);
  const LiveTile wide{Rgb{0x22, 0x26, 0x30}, slot_piece(three_by_two, 4), "Memory", true, rect.width, rect.height};
  check("live_widget_arc_3x2",
        Result<RawBytes>(to_raw(draw_widget_face(wide, widget_view(WidgetType::arc, WidgetWarn::high, 48.0, "48")).canvas, 0)),
        rect.width, rect.height);
  check("live_widget_status_3x2",
        Result<RawBytes>(to_raw(draw_widget_face(wide, widget_view(WidgetType::status, WidgetWarn::never, true, "on", "Focus {value}")).canvas, 0)),
        rect.width, rect.height);
  check("live_meeting_3x2",
        Result<RawBytes>(to_raw(draw_meeting_face(wide, MeetingView{"Quarterly planning", 1500}).canvas, 0)),
        rect.width, rect.height);
}

}  // namespace
}  // namespace korrimand
