// Pictures painted at run time go to their place on the panel as the rectangle that changed.

#include "link/region_upload.h"

#include <gtest/gtest.h>

#include "link/fake_serial_port.h"
#include "link/frame.h"
#include "link/frame_format.h"

namespace korrimand::link {
namespace {

using test::Bytes;
using test::FakeSerialPort;

// A width x height RGB565 picture of one value, with the listed pixels set to another.
Bytes picture(int width, int height, std::vector<std::pair<int, int>> changed = {}) {
  // Two bytes per pixel, all 0x11. A changed pixel gets 0x99 only in its second byte, so a
  // difference in either byte of a pixel has to count.
  Bytes bytes(static_cast<std::size_t>(width * height * 2), 0x11);
  for (const auto& [x, y] : changed) bytes[static_cast<std::size_t>((y * width + x) * 2 + 1)] = 0x99;
  return bytes;
}

// Rect is x, y, width, height. Corners (0, 4) and (9, 1) span columns 0 to 9 and rows 1 to 4,
// which gives Rect{0, 1, 10, 4}; no change at all gives nullopt.
TEST(ChangedRectangle, BoundsEveryChangedPixel) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changed;
    std::optional<Rect> expected;
  };
  const Case cases[] = {
      {"nothing changed", {}, std::nullopt},
      {"one pixel", {{3, 2}}, Rect{3, 2, 1, 1}},
      {"two corners", {{0, 4}, {9, 1}}, Rect{0, 1, 10, 4}},
      {"the last pixel", {{9, 4}}, Rect{9, 4, 1, 1}},
  };
  const auto before = picture(10, 5);
  for (const auto& c : cases) {
    EXPECT_EQ(changed_rectangle(before, picture(10, 5, c.changed), 10, 5), c.expected) << c.name;
  }
  // When the pictures differ in size, the whole new picture is the changed rectangle.
  EXPECT_EQ(changed_rectangle(picture(10, 4), picture(10, 5), 10, 5), (Rect{0, 0, 10, 5})) << "sizes differ";
}

class RegionUpload : public testing::Test {
 protected:
  FakeSerialPort* port = nullptr;
  // port is declared before link, so it is set to nullptr first and the lambda then points it at
  // the port that link owns. With the two declarations swapped, port would be reset to null after
  // the lambda ran.
  Link link = [this] {
    auto owned = std::make_unique<FakeSerialPort>();
    port = owned.get();
    return make_link(std::move(owned));
  }();
  PlaceCache cache;
  // Spent one per BLIT frame sent: 12 frames take 150 down to 138, and an upload with no change
  // spends nothing.
  int budget = 150;
  const Rect place{40, 194, 100, 4};

  // The BLIT frames of every write since the last call: x, y and pixel count of each.
  std::vector<std::array<int, 3>> blits() {
    // Decodes every write since the last call, then clears them so the next call sees only new
    // frames; frames other than BLIT are skipped.
    std::vector<std::array<int, 3>> found;
    FrameDecoder decoder;
    for (const auto& write : port->writes) decoder.feed(write);
    port->writes.clear();
    while (auto frame = decoder.next()) {
      const auto p = frame->payload();
      if (frame->type != static_cast<std::uint8_t>(FrameType::blit)) continue;
      found.push_back({p[0] | p[1] << 8, p[2] | p[3] << 8, p[4]});
    }
    return found;
  }
};

TEST_F(RegionUpload, TheFirstGoesWholeThenOnlyTheChangeAndNothingForNoChange) {
  ASSERT_TRUE(upload_region(link, place, picture(100, 4), cache, budget));
  EXPECT_EQ(blits().size(), 12u);  // 45 + 45 + 10 pixels on each of 4 rows
  EXPECT_EQ(budget, 138);

  ASSERT_TRUE(upload_region(link, place, picture(100, 4), cache, budget));
  EXPECT_TRUE(blits().empty());
  EXPECT_EQ(budget, 138);

  ASSERT_TRUE(upload_region(link, place, picture(100, 4, {{70, 1}, {72, 2}}), cache, budget));
  // Changed pixels (70, 1) and (72, 2) bound columns 70 to 72 on rows 1 to 2. Offset by the place
  // at (40, 194), that is 3 pixels at x 110 on rows 195 and 196: two frames, leaving a budget of
  // 136.
  EXPECT_EQ(blits(), (std::vector<std::array<int, 3>>{{110, 195, 3}, {110, 196, 3}}));
  EXPECT_EQ(budget, 136);
}

TEST_F(RegionUpload, AFailedUploadKeepsTheCacheAndTheBudgetAndTheBudgetStopsAtZero) {
  // The port fails at the first BLIT write, so the upload fails, the cache stays empty and the
  // budget is untouched.
  port->unplugged_at = static_cast<std::uint8_t>(FrameType::blit);
  EXPECT_FALSE(upload_region(link, place, picture(100, 4), cache, budget));
  EXPECT_FALSE(cache.has_value());
  EXPECT_EQ(budget, 150);

  port->unplugged_at.reset();
  // A budget of 5 against the 12 frames of a whole upload ends at 0, not below it, and the upload
  // still succeeds.
  budget = 5;
  ASSERT_TRUE(upload_region(link, place, picture(100, 4), cache, budget));
  EXPECT_EQ(budget, 0);
  // A 10x4 picture does not match the 100x4 place.
  EXPECT_FALSE(upload_region(link, place, picture(10, 4), cache, budget)) << "a picture of the wrong size";
}

}  // namespace
}  // namespace korrimand::link
