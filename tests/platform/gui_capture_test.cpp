// The window's captured frame as a PNG: OpenGL's bottom-up rows put the right way up, the back
// buffer's alpha dropped, and the faults named.

#include "platform/gui_capture.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/utf8_path.h"
#include "picture/image.h"
#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

TEST(GuiCapture, WritesTheBottomUpRowsTopFirstAndOpaque) {
  test::ScratchDir scratch;
  // Two columns, three rows as glReadPixels gives them: the bottom row first. Alpha as the
  // drawing happened to leave it.
  const std::vector<std::uint8_t> bottom_up{
      10, 11, 12, 0,   20, 21, 22, 7,    // bottom
      30, 31, 32, 255, 40, 41, 42, 128,  // middle
      50, 51, 52, 1,   60, 61, 62, 0,    // top
  };
  const auto file = scratch.path() / path_from_utf8("frame 日本.png");
  ASSERT_TRUE(save_frame_png(file, 2, 3, bottom_up));
  auto image = load_image(file);
  ASSERT_TRUE(image) << image.error().render();
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 3);
  EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{
                             50, 51, 52, 255, 60, 61, 62, 255,  // top
                             30, 31, 32, 255, 40, 41, 42, 255,  // middle
                             10, 11, 12, 255, 20, 21, 22, 255,  // bottom
                         }));
}

TEST(GuiCapture, RefusesPixelsThatDoNotFillTheSizeAndNamesAFileItCannotWrite) {
  test::ScratchDir scratch;
  const std::vector<std::uint8_t> four_pixels(16, 0);
  auto short_of_pixels = save_frame_png(scratch.path() / "a.png", 3, 2, four_pixels);
  ASSERT_FALSE(short_of_pixels);
  EXPECT_EQ(short_of_pixels.error().render(), "frame of 3x2 pixels came with 16 bytes");

  auto empty = save_frame_png(scratch.path() / "a.png", 0, 2, {});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().render(), "cannot save an empty frame to " + utf8_of(scratch.path() / "a.png"));

  const auto nowhere = scratch.path() / "missing folder" / "a.png";
  auto unwritable = save_frame_png(nowhere, 2, 2, four_pixels);
  ASSERT_FALSE(unwritable);
  EXPECT_TRUE(unwritable.error().render().starts_with("cannot save the frame to " + utf8_of(nowhere) + ": "))
      << unwritable.error().render();
}

}  // namespace
}  // namespace korrimand::platform
