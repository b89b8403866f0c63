#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/scratch_dir.h"
#include "render/face.h"
#include "render/font.h"
#include "render/notice_card.h"
#include "picture/image.h"
#include "render/raw.h"
#include "render/screen.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

const fs::path golden_dir = fs::path(KORRIMAND_TEST_DATA) / "render" / "golden";

// A logo on a transparent square: a ring with a soft edge around a solid disc, in two colours.
Image logo_picture() {
  Image image{256, 256, {}};
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double distance = std::hypot(x - 127.5, y - 127.5);
      const bool disc = distance < 60;
      const double edge = std::clamp(100.0 - distance, 0.0, 1.0) * std::clamp(distance - 80.0, 0.0, 1.0);
      const auto alpha = static_cast<std::uint8_t>(disc ? 255 : std::lround(edge * 255));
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
      std::array<int, 3> colour = {40 + y / 4, 80 + y / 5, 200 - y / 6};
      if (std::hypot(x - 480.0, y - 120.0) < 50) colour = {255, 220, 90};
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
    folder_.write("logo.png", encode_png(logo_picture()).value());
    folder_.write("hills.png", encode_png(backdrop_picture()).value());
  }

  Backdrop backdrop(int tint, int cols, int rows) {
    const auto built = build_backdrop(ScreenSpec{"#0b1a14", "hills.png", static_cast<std::uint8_t>(tint)},
                                      folder(), cols, rows);
    EXPECT_TRUE(built.has_value() && built->has_value());
    return **built;
  }

  // Renders the face, then compares it with the golden picture, or writes the golden picture when
  // KORRIMAND_UPDATE_GOLDEN is set.
  void check(const std::string& name, const Result<RawBytes>& raw, int width, int height) {
    ASSERT_TRUE(raw.has_value()) << raw.error().render();
    const fs::path golden = golden_dir / (name + ".png");
    if (std::getenv("KORRIMAND_UPDATE_GOLDEN") != nullptr) {
      fs::create_directories(golden_dir);
      ASSERT_TRUE(platform::replace_file(golden, raw_to_png(*raw, width, height).value()).has_value());
      return;
    }
    const auto bytes = platform::read_file(golden);
    ASSERT_TRUE(bytes.has_value()) << golden << ": " << bytes.error().render();
    const auto expected = decode_image(*bytes);
    ASSERT_TRUE(expected.has_value()) << golden;
    ASSERT_EQ(expected->width, width) << name;
    ASSERT_EQ(expected->height, height) << name;
    const RawBytes wanted = to_raw(image_to_canvas(*expected), 0);
    if (wanted == *raw) return;
    int differing = 0;
    for (std::size_t at = 0; at < wanted.size(); at += 2) differing += wanted[at] != (*raw)[at] || wanted[at + 1] != (*raw)[at + 1];
    const fs::path actual = fs::path(::testing::TempDir()) / (name + ".actual.png");
    (void)platform::replace_file(actual, raw_to_png(*raw, width, height).value());
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden << "; this rendering is in " << actual;
  }

  const fs::path& folder() const { return folder_.path(); }

  test::ScratchDir folder_;
};

TileSpec tile(std::string label, std::string icon = "", std::string bg = "#37477a") {
  TileSpec spec;
  spec.label = std::move(label);
  spec.icon = std::move(icon);
  spec.bg = std::move(bg);
  return spec;
}

TileSpec held(TileSpec spec) {
  spec.hold = ActionSpec{.type = ActionType::key, .chord = "ctrl+z"};
  return spec;
}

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
  live.live = LiveFace{};
  check("placeholder", render_face(live, folder(), std::nullopt, 80, 64, plain), 80, 64);
}

TEST_F(GoldenFaces, OverABackdrop) {
  for (const int tint : {0, 60}) {
    const Backdrop screen = backdrop(tint, 4, 3);
    const auto suffix = std::to_string(tint);
    check("backdrop_tint" + suffix + "_label", render_face(tile("Mail"), folder(), slot_piece(screen, 2), 80, 64, plain),
          80, 64);
    check("backdrop_tint" + suffix + "_picture",
          render_face(held(tile("Sun", "logo.png")), folder(), slot_piece(screen, 6), 80, 64, plain), 80, 64);
    check("backdrop_tint" + suffix + "_empty", Result<RawBytes>(to_raw(empty_slot_face(screen, 7), 0)), 80, 64);
  }
}

TEST_F(GoldenFaces, WideAndTallSlots) {
  const Backdrop two_by_one = backdrop(30, 2, 1);
  check("slot_2x1", render_face(tile("Record", "logo.png", "#7a2e37"), folder(), slot_piece(two_by_one, 1), 160, 192, plain),
        160, 192);
  const Backdrop three_by_two = backdrop(30, 3, 2);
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
  check("notice_two_lines",
        card(teal, "slack", fit_label("Anna: the release notes are ready for review, see the thread in #deck-release", 62)),
        notice_card_width, notice_card_height);
}

}  // namespace
}  // namespace korrimand
