/*
 * Tests the rows the self-test prints. device_rows checks the handshake's DeviceInfo against the
 * firmware version this build carries. card_row reads the deck's answer to a reload, and blit_row
 * and hid_row judge the drawing speed and the keyboard check. format_row writes each row as PASS
 * or FAIL, its name padded to a column, then its detail.
 */
#include "selftest/selftest.h"

#include <gtest/gtest.h>

#include "link/frame_format.h"

namespace korrimand {
namespace {

// A deck that passes every handshake check with no unit id assigned; the tests change single
// fields from it.
link::DeviceInfo good_deck() {
  link::DeviceInfo device;
  device.protocol = 3;
  device.panel_id = 0x9341;
  device.width = 320;
  device.height = 240;
  device.free_ram = 1000;
  device.firmware_major = 0;
  device.firmware_minor = 2;
  device.firmware_patch = 1;
  return device;
}

std::vector<std::string> formatted(const std::vector<CheckRow>& rows) {
  std::vector<std::string> lines;
  for (const auto& row : rows) lines.push_back(format_row(row));
  return lines;
}

TEST(SelftestRows, AGoodDeckPassesEveryHandshakeCheck) {
  auto device = good_deck();
  device.unit_id = 0x2A;
  // Six rows in a fixed order: link, panel, geometry, free ram, firmware, unit id.
  EXPECT_EQ(formatted(device_rows(device, Version{0, 2, 1})),
            (std::vector<std::string>{"PASS link      protocol v3", "PASS panel     0x9341 (want 0x9341)",
                                      "PASS geometry  320x240", "PASS free ram  1000 bytes (floor 300)",
                                      "PASS firmware  0.2.1 (this build carries 0.2.1)", "PASS unit id   0000002A"}));
}

TEST(SelftestRows, EachFaultFailsItsOwnRow) {
  auto device = good_deck();
  device.panel_id = 0x7789;
  device.width = 480;
  // 299 is one under the floor of 300.
  device.free_ram = 299;
  // Only the patch number differs, and that alone fails the firmware row.
  device.firmware_patch = 0;
  EXPECT_EQ(formatted(device_rows(device, Version{0, 2, 1})),
            (std::vector<std::string>{"PASS link      protocol v3", "FAIL panel     0x7789 (want 0x9341)",
                                      "FAIL geometry  480x240", "FAIL free ram  299 bytes (floor 300)",
                                      "FAIL firmware  0.2.0 (this build carries 0.2.1)",
                                      "PASS unit id   unassigned (never went through `korrimand factory`)"}));
  // Row 4 is firmware. With no image in the build it fails even for a deck with matching firmware.
  EXPECT_EQ(format_row(device_rows(good_deck(), std::nullopt)[4]),
            "FAIL firmware  0.2.1 (this build carries no firmware image)");
}

TEST(SelftestRows, CardFromTheAnswerToReload) {
  using Showing = Result<std::vector<std::uint8_t>>;
  // The answer's first byte is the profile and its second the page. 0xFF as the profile means no
  // config is loaded, and fewer than two bytes fail. An error is passed through after 'no redraw
  // after RELOAD'.
  const std::pair<Showing, std::string> cases[] = {
      {Showing{std::vector<std::uint8_t>{1, 3}}, "PASS card      showing profile 1 page 3"},
      {Showing{std::vector<std::uint8_t>{0xFF, 0}},
       "FAIL card      mounted, but no config loaded - run `korrimand sync` (a card written by an older companion no "
       "longer parses)"},
      {Showing{std::vector<std::uint8_t>{0}}, "FAIL card      device answered without saying what it is showing"},
      {Showing{fail("timed out waiting for frame 0x85")},
       "FAIL card      no redraw after RELOAD: timed out waiting for frame 0x85"},
  };
  for (const auto& [showing, line] : cases) EXPECT_EQ(format_row(card_row(showing)), line);
}

TEST(SelftestRows, BlitRateAgainstItsFloor) {
  // The rate is frames over seconds: 44 / 0.25 = 176 is under the floor, and 44 / 0.22 shows as
  // 200 and passes. Zero seconds prints inf and passes.
  EXPECT_EQ(format_row(blit_row(44, 0.25)), "FAIL blit      176 frames/s (floor 200)");
  EXPECT_EQ(format_row(blit_row(44, 0.22)), "PASS blit      200 frames/s (floor 200)");
  EXPECT_EQ(format_row(blit_row(44, 0.0)), "PASS blit      inf frames/s (floor 200)");
}

TEST(SelftestRows, HidFromTheKeyboardTest) {
  EXPECT_EQ(format_row(hid_row(true)), "PASS hid       keystroke reached the host");
  // false means no keystroke arrived. An error means none could be watched, and its message
  // follows.
  EXPECT_EQ(format_row(hid_row(false)), "FAIL hid       no keystroke arrived - check the USB data lines");
  EXPECT_EQ(format_row(hid_row(fail(wrap(make_error("no X display to watch the keyboard on"), "no keystroke could be watched")))),
            "FAIL hid       no keystroke could be watched: no X display to watch the keyboard on");
}

}  // namespace
}  // namespace korrimand
