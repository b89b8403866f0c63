// The deck's answers to every frame of the table, its file transfer and its reload.

#include <algorithm>

#include "vdeck/deck_fixture.h"

namespace korrimand::vdeck {
namespace {

using card::ActionKind;
using link::FrameType;
using test::chord;
using test::code;
using test::TestConfig;

// Grid 2x1 with one profile and one page: slot 0 shows icon 0 and types ctrl+c, and slot 1 is
// empty.
TestConfig one_page() { return TestConfig{2, 1, {{"default", {{{0, chord(1, 'c'), {}}, {}}}}}, {}}; }

Bytes face(int w, int h, std::uint16_t colour) {
  Bytes raw;
  // Each pixel goes in high byte first, so w x h pixels make 2wh bytes.
  for (int i = 0; i < w * h; ++i) raw.insert(raw.end(), {static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour)});
  return raw;
}

class DeckFrames : public DeckFixture {};

TEST_F(DeckFrames, HelloAckCarriesTheIdentity) {
  deck = std::make_unique<Deck>(card, log, DeckIdentity{3, 0x9341, 320, 240, 1234, {0, 2, 1}, 0x01020304});
  // The reply starts with 3 and packs the rest little-endian: 0x9341 as 0x41 0x93, 320 as 0x40
  // 0x01, 240 as 0xF0 0x00, 1234 as 0xD2 0x04, the version as 0 2 1 and 0x01020304 as 4 3 2 1.
  EXPECT_EQ(exchange(FrameType::hello, {3}),
            (std::vector<Sent>{{0x81, {3, 0x41, 0x93, 0x40, 0x01, 0xF0, 0x00, 0xD2, 0x04, 0, 2, 1, 4, 3, 2, 1}}}));
}

TEST_F(DeckFrames, WritesAFileThatChecksOut) {
  const Bytes data = bytes_of("0123456789abcdef");
  EXPECT_EQ(exchange(FrameType::open, bytes_of("/DECK/ICONS/0000.RAW")), std::vector{ack()});
  EXPECT_EQ(exchange(FrameType::write, Bytes(data.begin(), data.begin() + 10)), std::vector{ack()});
  EXPECT_EQ(exchange(FrameType::write, Bytes(data.begin() + 10, data.end())), std::vector{ack()});
  // The CRC covers the whole file across both writes and is sent little-endian.
  EXPECT_EQ(exchange(FrameType::close, u32_le(link::crc32(data))), std::vector{ack()});
  EXPECT_EQ(card.files["/DECK/ICONS/0000.RAW"], data);
}

TEST_F(DeckFrames, AnEmptyFileClosesWithCrcZero) {
  EXPECT_EQ(exchange(FrameType::open, bytes_of("/DECK/EMPTY")), std::vector{ack()});
  // With nothing written the expected CRC is 0, and an empty file is still created.
  EXPECT_EQ(exchange(FrameType::close, u32_le(0)), std::vector{ack()});
  EXPECT_EQ(card.files.at("/DECK/EMPTY"), Bytes{});
}

TEST_F(DeckFrames, CrcMismatchKeepsTheOldFile) {
  card.files["/DECK/CONFIG.BIN"] = bytes_of("old");
  exchange(FrameType::open, bytes_of("/DECK/CONFIG.BIN"));
  exchange(FrameType::write, bytes_of("new"));
  // XOR with 1 flips one bit of the true CRC, so the check fails and the old bytes stay.
  EXPECT_EQ(exchange(FrameType::close, u32_le(link::crc32(bytes_of("new")) ^ 1)), std::vector{nak()});
  EXPECT_EQ(card.files["/DECK/CONFIG.BIN"], bytes_of("old"));
  // rfind from position 0 matches only at the start, so this checks that the last line begins with
  // the text.
  EXPECT_EQ(log.lines.back().rfind("closing /DECK/CONFIG.BIN: CRC mismatch", 0), 0u) << log.lines.back();
}

struct RefusedRequest {
  const char* name;
  FrameType type;
  // Passed through bytes_of, so the payload ends at its first NUL.
  const char* payload;
};

class DeckRefuses : public DeckFixture, public testing::WithParamInterface<RefusedRequest> {};

TEST_P(DeckRefuses, WithNak) {
  EXPECT_EQ(exchange(GetParam().type, bytes_of(GetParam().payload)), std::vector{nak()});
  // A refused request leaves the card as empty as it started.
  EXPECT_TRUE(card.files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeckRefuses,
    testing::Values(RefusedRequest{"open_relative", FrameType::open, "DECK/X"},
                    RefusedRequest{"open_dot_dot", FrameType::open, "/DECK/../X"},
                    RefusedRequest{"open_26_bytes", FrameType::open, "/DECK/ICONS/0000000000.RAW"},
                    RefusedRequest{"open_empty", FrameType::open, ""},
                    RefusedRequest{"write_unopened", FrameType::write, "data"},
                    RefusedRequest{"close_unopened", FrameType::close, "\1\2\3\4"},
                    RefusedRequest{"delete_missing", FrameType::remove, "/DECK/ICONS/0001.RAW"},
                    RefusedRequest{"delete_bad_path", FrameType::remove, "/DECK//X"}),
    [](const testing::TestParamInfo<RefusedRequest>& param_info) { return std::string(param_info.param.name); });

TEST_F(DeckFrames, DeleteRemovesAFile) {
  card.files["/DECK/ICONS/0001.RAW"] = bytes_of("x");
  EXPECT_EQ(exchange(FrameType::remove, bytes_of("/DECK/ICONS/0001.RAW")), std::vector{ack()});
  EXPECT_TRUE(card.files.empty());
}

TEST_F(DeckFrames, ReloadWithoutConfigurationReportsNothingLoaded) {
  deck->boot(now);
  // With no configuration loaded, the reply carries profile 0xFF and page 0.
  EXPECT_EQ(exchange(FrameType::reload), std::vector{showing(0xFF, 0)});
}

TEST_F(DeckFrames, ReloadShowsTheFirstPageWithItsFaces) {
  deck->boot(now);
  // The face is written after boot, so only the reload can pick it up.
  card.files["/DECK/ICONS/0000.RAW"] = face(160, 192, 0xF800);
  put_config(one_page());
  EXPECT_EQ(exchange(FrameType::reload), std::vector{showing(0, 0)});
  EXPECT_EQ(deck->screen().at(80, 96), 0xF800);       // inside face 0
  EXPECT_EQ(deck->screen().at(0, 0), 0x0000);         // its gutter is black
  EXPECT_EQ(deck->screen().at(240, 96), rgb565(0x28, 0x2C, 0x38));  // slot 1 has no face
}

TEST_F(DeckFrames, MalformedReloadKeepsTheScreenAndTheOldConfiguration) {
  card.files["/DECK/ICONS/0000.RAW"] = face(160, 192, 0xF800);
  boot_with(one_page());
  const Framebuffer before = deck->screen();
  // Cut to 20 bytes, the file is shorter than its one profile entry, so the reload is refused and
  // the deck keeps what it had.
  card.files["/DECK/CONFIG.BIN"].resize(20);
  EXPECT_EQ(exchange(FrameType::reload), std::vector{showing(0, 0)});
  EXPECT_EQ(log.lines, std::vector<std::string>{"CONFIG.BIN refused: truncated: 20 bytes, shorter than the 1 profile entries"});
  EXPECT_TRUE(std::equal(before.pixels.begin(), before.pixels.end(), deck->screen().pixels.begin()));
  tap(0);  // the old configuration still answers touches
  EXPECT_EQ(typed(), std::vector<std::string>{"ctrl+c"});
}

TEST_F(DeckFrames, ShowSwitchesAndReports) {
  boot_with(TestConfig{2, 1, {{"a", {{}}}, {"b", {{}, {}}}}, {}});
  EXPECT_EQ(exchange(FrameType::show, {1, 1}), std::vector{showing(1, 1)});
  EXPECT_EQ(exchange(FrameType::show, {1, 2}), std::vector{showing(1, 1)});  // no such page: stays
  // There is no profile 2, so this request, like the page 2 one, leaves the deck on profile 1 page
  // 1 and reports it.
  EXPECT_EQ(exchange(FrameType::show, {2, 0}), std::vector{showing(1, 1)});
}

TEST_F(DeckFrames, BlitPaintsARowAndClipsAtTheEdge) {
  deck->boot(now);
  // The payload is x = 0x013E = 318 and y = 5, each little-endian, then a count of 3 and pixels
  // high byte first. That puts 0x1234 at x 318, 0x5678 at 319, and 0x9ABC past the edge.
  EXPECT_TRUE(exchange(FrameType::blit, {0x3E, 0x01, 0x05, 0x00, 3, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}).empty());
  EXPECT_EQ(deck->screen().at(318, 5), 0x1234);
  EXPECT_EQ(deck->screen().at(319, 5), 0x5678);  // the third pixel is off screen
  const Framebuffer before = deck->screen();
  exchange(FrameType::blit, {0, 0, 0, 0, 2, 0xFF, 0xFF});  // count says 2, carries 1: ignored
  EXPECT_EQ(deck->screen().at(0, 0), before.at(0, 0));
}

TEST_F(DeckFrames, StripIsDrawnAndKept) {
  deck->boot(now);
  Bytes strip;
  // Each reading is seven bytes: a letter, a bar value and five characters; the second has bar
  // 0x50 = 80.
  for (const char* reading : {"C\x0c  12%", "R\x50  80%", "D\xff  120K", "U\xff    3K"}) strip.insert(strip.end(), reading, reading + 7);
  // Four bytes follow the readings, then the ten-byte date and the eighteen-byte title, 60 bytes
  // in all.
  strip.insert(strip.end(), {13, 7, 1, 10});
  for (const char c : std::string_view("Sat 13 DecVisual Studio Code")) strip.push_back(static_cast<std::uint8_t>(c));
  EXPECT_TRUE(exchange(FrameType::strip, strip).empty());
  ASSERT_TRUE(deck->strip().has_value());
  EXPECT_EQ(deck->strip()->date_text(), "Sat 13 Dec");
  EXPECT_EQ(deck->strip()->title_text(), "Visual Studio Code");
  EXPECT_EQ(deck->strip()->readings[1].bar, 80);
  EXPECT_TRUE(deck->strip()->pinned);
  EXPECT_EQ(deck->screen().at(1, 210), deck->palette().green());  // the pinned frame
  EXPECT_EQ(deck->screen().at(158 + 42, 207 + 2), deck->palette().amber());  // an 80 % bar is amber
  // 35 bytes keep the 28 of the readings, the four that follow and only three of the date; the
  // strip already held is kept.
  exchange(FrameType::strip, Bytes(strip.begin(), strip.begin() + 35));  // date runs past the end
  EXPECT_EQ(deck->strip()->title_text(), "Visual Studio Code");
}

TEST_F(DeckFrames, PaletteAccentAndUnitId) {
  boot_with(one_page());
  EXPECT_TRUE(exchange(FrameType::palette, {0x11, 0x22, 0, 0, 0, 0, 0, 0, 0, 0}).empty());
  // The first two palette bytes form the accent little-endian: 0x11, 0x22 is 0x2211.
  EXPECT_EQ(deck->palette().accent(), 0x2211);
  EXPECT_EQ(deck->screen().at(100, 200), 0x2211);  // the strip's background follows the accent
  // Slot 1 gets colour 0x07E0, sent low byte first.
  EXPECT_TRUE(exchange(FrameType::tile_accent, {1, 0xE0, 0x07}).empty());
  EXPECT_EQ(deck->screen().at(200, 191), 0x07E0);  // in slot 1's bottom gutter
  EXPECT_EQ(exchange(FrameType::unit_id, u32_le(0xCAFE0042)), std::vector{ack()});
  // The unit id just set appears in the hello reply's last four bytes, 0x42 0 0xFE 0xCA.
  EXPECT_EQ(exchange(FrameType::hello, {3})[0].payload, (Bytes{3, 0x41, 0x93, 0x40, 1, 0xF0, 0, 0x4C, 0x04, 0, 2, 1, 0x42, 0, 0xFE, 0xCA}));
}

TEST_F(DeckFrames, HidTestTypesAndAcks) {
  EXPECT_EQ(exchange(FrameType::hid_test), std::vector{ack()});
  EXPECT_EQ(typed(), std::vector<std::string>{"test"});
}

TEST_F(DeckFrames, CalibrationReportsRawTouchesThenStoresValues) {
  boot_with(one_page());
  // An empty calibrate frame starts calibration, and the next touch is reported raw instead of
  // acting on a tile.
  EXPECT_TRUE(exchange(FrameType::calibrate).empty());
  deck->tap_at(20, 20, now);
  // As a panel that the fallback fits: the first value follows y (171 + 20 x 4096 / 1367 = 231), the
  // second x (89 + 20 x 4096 / 1614 = 140), each rounded to the nearest.
  EXPECT_EQ(drain(), (std::vector<Sent>{{0x86, {231, 0, 140, 0}}}));
  // Little-endian 16-bit values 89, 0x064E = 1614, 171 and 0x0557 = 1367, the same figures the
  // fallback used above. The deck stores them and leaves calibration.
  EXPECT_TRUE(exchange(FrameType::calibrate, {89, 0, 0x4E, 0x06, 171, 0, 0x57, 0x05}).empty());
  EXPECT_FALSE(deck->calibrating());
  ASSERT_TRUE(deck->calibration().has_value());
  EXPECT_EQ(deck->calibration()->x_multiplier, 1614);
  deck->tap_at(20, 20, now);  // calibrated: a tap on slot 0
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(typed(), std::vector<std::string>{"ctrl+c"});
}

TEST_F(DeckFrames, TouchesFollowTheTouchModelAndTheStoredCalibration) {
  boot_with(one_page());
  // This panel model turns the touch at (299, 219) into the raw readings reported below.
  deck->set_touch_model(Calibration{120, 1365, 200, 1170});
  EXPECT_TRUE(exchange(FrameType::calibrate).empty());
  deck->tap_at(299, 219, now);
  EXPECT_EQ(drain(), (std::vector<Sent>{{0x86, {0xC7, 0x03, 0xF9, 0x03}}}));  // 967 and 1017
  // Calibrated for another panel, a finger low on the tile lands below the tiles, on the strip.
  EXPECT_TRUE(exchange(FrameType::calibrate, {89, 0, 0x4E, 0x06, 171, 0, 0x57, 0x05}).empty());
  deck->tap_at(20, 170, now);
  EXPECT_TRUE(typed().empty());
  // 120, 0x0555 = 1365, 200 and 0x0492 = 1170 match the touch model, so the tap at (20, 170) lands
  // on slot 0 again.
  EXPECT_TRUE(exchange(FrameType::calibrate, {120, 0, 0x55, 0x05, 200, 0, 0x92, 0x04}).empty());
  deck->tap_at(20, 170, now);
  EXPECT_EQ(typed(), std::vector<std::string>{"ctrl+c"});
  // Chords typed by touch leave this count at zero; only the hid_test frame raises it.
  EXPECT_EQ(deck->hid_tests(), 0u);
  EXPECT_EQ(exchange(FrameType::hid_test), std::vector{ack()});
  EXPECT_EQ(deck->hid_tests(), 1u);
}

TEST_F(DeckFrames, ATouchScaledFarPastThePanelLandsOnNoTile) {
  boot_with(one_page());
  // Multipliers of 60000 put this touch about a million pixels out, which 32-bit arithmetic wrapped
  // round to (90, 90): slot 0.
  EXPECT_TRUE(exchange(FrameType::calibrate, {0, 0, 0x60, 0xEA, 0, 0, 0x60, 0xEA}).empty());
  deck->tap_at(28174, 23835, now);
  EXPECT_TRUE(typed().empty());
}

TEST_F(DeckFrames, ResynchronisesPastNoise) {
  auto hello = link::encode_frame(0x01, Bytes{3});
  // Stray bytes come ahead of a valid hello, and the deck still answers exactly once.
  Bytes noisy = {0x00, 0xAB, 0xAB, 0xCD, 0x7F};
  noisy.insert(noisy.end(), hello->begin(), hello->end());
  deck->receive(noisy, now);
  auto sent = drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, 0x81);
}

// Fault switches

TEST_F(DeckFrames, FaultIgnoreHello) {
  deck->faults().ignore_hello = true;
  EXPECT_TRUE(exchange(FrameType::hello, {3}).empty());
}

TEST_F(DeckFrames, FaultNakAPathAtAStage) {
  auto& faults = deck->faults();
  faults.nak_active = true;
  const std::string_view path = "/DECK/CONFIG.BIN";
  // The path goes into a fixed buffer, and nak_path_length says how much of it counts.
  std::copy(path.begin(), path.end(), faults.nak_path.begin());
  faults.nak_path_length = static_cast<std::uint8_t>(path.size());
  faults.nak_stage = NakStage::close;
  EXPECT_EQ(exchange(FrameType::open, bytes_of(path)), std::vector{ack()});
  // The fault fires only at the close stage of this path: the open was acked, and the file never
  // reaches the card.
  EXPECT_EQ(exchange(FrameType::close, u32_le(0)), std::vector{nak()});
  EXPECT_FALSE(card.files.contains(std::string(path)));
  EXPECT_EQ(exchange(FrameType::open, bytes_of("/DECK/OTHER")), std::vector{ack()});
  // Another path opens and closes normally.
  EXPECT_EQ(exchange(FrameType::close, u32_le(0)), std::vector{ack()});
}

TEST_F(DeckFrames, FaultCorruptsTheCrcOfTheNthFrame) {
  deck->faults().corrupt_frame = 2;
  // Restarting the counters makes the second frame sent from here the corrupted one.
  deck->reset_fault_counters();
  EXPECT_EQ(exchange(FrameType::hid_test), std::vector{ack()});
  // The deck answered, but drain()'s decoder drops the frame with the bad CRC.
  EXPECT_TRUE(exchange(FrameType::hid_test).empty());  // sent, but no reader accepts it
  EXPECT_EQ(exchange(FrameType::hid_test), std::vector{ack()});
}

TEST_F(DeckFrames, FaultDropsEveryNthByte) {
  deck->faults().drop_every = 3;
  EXPECT_TRUE(exchange(FrameType::hello, {3}).empty());  // 7 bytes, the 3rd and 6th lost
  deck->faults().drop_every = 0;
  EXPECT_EQ(exchange(FrameType::hello, {3}).size(), 1u);  // the remains are skipped, the next frame read
  EXPECT_EQ(deck->decoder_counts().oversized, 1u);
}

TEST_F(DeckFrames, FaultUnplugsOnTheNthFrame) {
  deck->faults().unplug_after = 2;
  deck->reset_fault_counters();
  EXPECT_EQ(exchange(FrameType::hid_test), std::vector{ack()});
  // The second frame triggers the unplug, and its reply never comes out.
  EXPECT_TRUE(exchange(FrameType::hid_test).empty());
  EXPECT_TRUE(deck->unplug_requested());
}

}  // namespace
}  // namespace korrimand::vdeck
