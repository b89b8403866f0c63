// `calibrate`, `factory` and `selftest` as a person on the bench runs them: the built program against
// a virtual deck, with the crosshairs tapped on the deck (`ctl touch`) as the program asks for each,
// and the deck's keyboard test pressing a real key on an X display of the test's own.

#include <gtest/gtest.h>

#include <array>
#include <regex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "calib/calib.h"
#include "daemon/daemon_process.h"
#include "link/crc.h"
#include "link/discovery.h"
#include "link/handshake.h"
#include "platform/serial.h"
#include "support/built_paths.h"
#include "support/scoped_variable.h"
#include "support/x_display_posix.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Lines = std::vector<std::string>;
using Taps = std::array<calib::Point, 4>;

// Taps on each crosshair's own pixel in the order the program asks: top-left, top-right,
// bottom-left, bottom-right of a 320x240 panel, 20 pixels in from each edge (319 - 20 = 299, 239 -
// 20 = 219).
constexpr Taps on_target{{{20, 20}, {299, 20}, {20, 219}, {299, 219}}};
// The factory log's first line; every expected log below starts from it.
constexpr std::string_view csv_header = "unit,panel,firmware,calibration,result,seconds\n";

// Splits on '\n' and drops the newlines. A text ending in '\n' gives no empty last line, and an
// empty text gives no lines at all.
Lines lines_of(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Takes the first list by value, so it can append to it and return it without touching the
// caller's list.
Lines concat(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Runs the built program's bench verbs as child processes against the virtual deck the
// DaemonProcess fixture starts, and reads each verb's output from a file in the scratch folder.
class BenchVerbs : public test::DaemonProcess {
 protected:
  // The verb that start_verb started, kept so tap can act while it runs and finish can wait on it.
  std::unique_ptr<platform::ChildProcess> verb;
  // DISPLAY as the deck sees it. Each emplace replaces the earlier ScopedVariable with one holding
  // the new value.
  std::optional<test::ScopedVariable> deck_display;

  void SetUp() override {
    DaemonProcess::SetUp();
    deck_display.emplace("DISPLAY", std::nullopt);  // the deck presses its test key on no display
  }

  // The deck and the program on an X display of their own, as on a bench PC with a desktop.
  void use_display(const test::VirtualDisplay& screen) {
    display = screen.name();
    deck_display.emplace("DISPLAY", display);
  }

  // Each verb writes its output here. start_verb deletes the file first, so text from an earlier
  // run is never read.
  std::filesystem::path verb_output() const { return scratch.path() / "verb.out"; }
  // The log sits in the data folder. Tests seed it there and read it back after factory runs.
  std::filesystem::path factory_log() const { return data() / "factory-log.csv"; }

  void start_verb(const std::vector<std::string>& args) {
    std::filesystem::remove(verb_output());
    // The program runs through /usr/bin/env, with environment()'s entries placed before the
    // program path, so env applies them to the child.
    auto arguments = environment();
    arguments.push_back(test::built::program);
    arguments.insert(arguments.end(), args.begin(), args.end());
    // The child's output goes to verb_output(), which tap and verb_text poll while the verb runs.
    auto started = platform::start_child("/usr/bin/env", arguments, verb_output());
    ASSERT_TRUE(started.has_value()) << started.error().render();
    verb = std::move(*started);
  }

  // The file is read afresh on each call, so polling it in eventually sees the output as it grows.
  std::string verb_text() const { return test::without_stamps(test::read_text(verb_output())); }

  // Taps each crosshair once the program asks for it.
  void tap(const Taps& where) {
    // Each tap waits for its own numbered prompt, so the four taps reach the deck one per prompt
    // and in order.
    for (std::size_t index = 0; index < where.size(); ++index) {
      const auto asked = fmt::format("tap the crosshair ({}/4)", index + 1);
      ASSERT_TRUE(eventually([&] { return verb_text().find(asked) != std::string::npos; })) << verb_text();
      // ctl touch sends the virtual deck a tap at that panel pixel. A failing ctl stops the helper
      // at once.
      ASSERT_EQ(ctl({"touch", std::to_string(where[index].x), std::to_string(where[index].y)}).exit_code, 0);
    }
  }

  // The exit code once the program ended, and its lines.
  std::pair<int, Lines> finish() {
    // Waits up to 30 seconds. A program that has not ended gives -1 as its code.
    const auto code = verb->wait(30s);
    // Released so the next start_verb begins without a finished child still held.
    verb.reset();
    return {code.value_or(-1), lines_of(verb_text())};
  }

  std::pair<int, Lines> run_tapped(const std::vector<std::string>& args, const Taps& where) {
    start_verb(args);
    tap(where);
    return finish();
  }

  /// The card `korrimand export` writes for the profiles now, as the deck's state lists files.
  json exported_card() const {
    const auto folder = scratch.path() / "export";
    // Exports into an emptied folder each time, so files from an earlier export cannot join the
    // card.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(korrimand({"export", folder.string()}).exit_code, 0);
    std::map<std::string, json> files;
    // std::map sorts by path, so the array comes out in path order whatever order the directory
    // walk yields.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = test::read_text(entry.path());
      // Paths are relative to the folder, with '/' separators and a leading '/', as the deck names
      // its files.
      const auto path = "/" + std::filesystem::relative(entry.path(), folder).generic_string();
      // Each file is described by its path, its byte count and the CRC-32 of its raw bytes, the
      // three fields the deck's state is compared on.
      files[path] = json{{"path", path}, {"size", bytes.size()},
                         {"crc32", link::crc32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))}};
    }
    json listed = json::array();
    for (const auto& [path, file] : files) listed.push_back(file);
    return listed;
  }

  /// What `factory` logs from the card write to its end, for a card of `card.size()` files.
  static Lines card_lines(const json& card) {
    // Entry 0 is never printed by its path. Entries 1 to total - 1 come first, then CONFIG.BIN as
    // number total, and the count printed is total - 1. For a card of 5: [1/5]..[4/5] for entries
    // 1 to 4, [5/5] /DECK/CONFIG.BIN, then '4 file(s)'.
    Lines lines{"[4/5] writing the card"};
    const std::size_t total = card.size();
    for (std::size_t index = 1; index < total; ++index) {
      lines.push_back(fmt::format("      [{}/{}] {}", index, total, card[index]["path"].get<std::string>()));
    }
    lines.push_back(fmt::format("      [{}/{}] /DECK/CONFIG.BIN", total, total));
    lines.push_back(fmt::format("      {} file(s)", total - 1));
    return lines;
  }

  // The prompts factory prints in its step 3, the same four that calibrate prints.
  static Lines tap_lines() {
    return {"[3/5] calibration - tap each crosshair", "tap the crosshair (1/4)", "tap the crosshair (2/4)",
            "tap the crosshair (3/4)", "tap the crosshair (4/4)"};
  }

  // Read without removing stamps, so the log is compared byte for byte once the seconds are
  // masked.
  std::string csv() const { return test::read_text(factory_log()); }
};

std::string seconds_masked(std::string text) {
  // Only the last field of each line is matched, since it is followed by '\n'. That field is the
  // seconds column, which varies with how long a run takes.
  text = std::regex_replace(text, std::regex(",[0-9]+\n"), ",#\n");
  return std::regex_replace(text, std::regex("PASS in [0-9]+s"), "PASS in #s");
}

TEST_F(BenchVerbs, CalibrateFitsThePanelFromFourTapsAndTheDeckKeepsIt) {
  // A panel whose true calibration is x origin 120 mul 1365, y origin 200 mul 1170; the taps land on
  // whole pixels, so y's multiplier comes out one lower.
  start_deck({"--touch-model", "120,1365,200,1170"});
  const auto [code, lines] = run_tapped({"calibrate"}, on_target);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, (Lines{"calibrating 320x240 panel 0x9341", "tap the crosshair (1/4)", "tap the crosshair (2/4)",
                          "tap the crosshair (3/4)", "tap the crosshair (4/4)",
                          "stored: x origin 120 mul 1365, y origin 200 mul 1169"}));
  const auto state = deck_state();
  // The deck stores the values in the order the program printed them: x origin, x mul, y origin, y
  // mul.
  EXPECT_EQ(state["calibration"], json::array({120, 1365, 200, 1169}));
  // Storing the result also ends the deck's calibrating state.
  EXPECT_EQ(state["calibrating"], false);
}

TEST_F(BenchVerbs, CalibrateRefusesTapsNoWorkingPanelGives) {
  struct Case {
    const char* what;
    Taps taps;
    std::string error;
  };
  // Swapped taps make an axis run backwards, so its scale is the fallback's 1614 or 1368 (stored
  // in the factory test below) negated. Taps on one spot leave both edges with the same reading.
  const Case cases[] = {
      {"left and right swapped", {{{299, 20}, {20, 20}, {299, 219}, {20, 219}}},
       "error: horizontal axis: implausible scale -1614 for this axis; taps were probably out of order"},
      {"top and bottom swapped", {{{20, 219}, {299, 219}, {20, 20}, {299, 20}}},
       "error: vertical axis: implausible scale -1368 for this axis; taps were probably out of order"},
      {"every tap on one spot", {{{160, 120}, {160, 120}, {160, 120}, {160, 120}}},
       "error: horizontal axis: both edges read the same (495); the panel is not resolving position"},
  };
  // One deck serves every case, since a refused calibration leaves the deck's state as it was.
  start_deck();
  for (const auto& [what, taps, error] : cases) {
    SCOPED_TRACE(what);
    const auto [code, lines] = run_tapped({"calibrate"}, taps);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(lines.back(), error);
    EXPECT_EQ(deck_state()["calibration"], nullptr);  // the deck keeps what it had
  }
}

TEST_F(BenchVerbs, CalibrateFailsAtOnceOnAShortTouchReport) {
  start_deck();
  start_verb({"calibrate"});
  // The first prompt is awaited, so the short frame arrives while the program waits for tap 1.
  ASSERT_TRUE(eventually([&] { return verb_text().find("tap the crosshair (1/4)") != std::string::npos; }));
  // ctl raw sends a frame of only three bytes where a touch report is expected. The program stops
  // on it at once instead of waiting out its limit.
  ASSERT_EQ(ctl({"raw", "1", "2", "3"}).exit_code, 0);
  const auto [code, lines] = finish();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(lines.back(), "error: waiting for tap 1 of 4: short RAW frame: 3 bytes");
}

TEST_F(BenchVerbs, CalibrateResetStoresTheFallbackWithoutTaps) {
  start_deck({"--panel-size", "480x320"});
  // --reset needs no taps, so korrimand() can run the verb to its end, with no start_verb or tap.
  const auto run = korrimand({"calibrate", "--reset"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(lines_of(test::without_stamps(run.out)),
            (Lines{"calibrating 480x320 panel 0x9341", "resetting to the compiled fallback - no taps needed",
                   "stored: x origin 89 mul 2421, y origin 171 mul 1823"}));
  // The origins match the taps on the 320x240 panel in the factory test, while the multipliers
  // differ with the panel size.
  EXPECT_EQ(deck_state()["calibration"], json::array({89, 2421, 171, 1823}));
}

// No tap within the limit: the crosshair stays drawn on its target, and the deck keeps reporting raw.
TEST_F(BenchVerbs, CalibrationWithoutATapGivesUpAfterItsLimit) {
  start_deck();
  // The test opens the deck's port and says hello itself, so calib::calibrate_panel runs in this
  // process with a 300 ms limit.
  const auto entry = test::wait_for_port(deck_name, test::sketch_product);
  ASSERT_TRUE(entry.has_value());
  auto port = platform::open_serial_port(entry->device, link::deck_serial_settings());
  ASSERT_TRUE(port.has_value()) << port.error().render();
  auto line = link::make_link(std::move(*port));
  ASSERT_TRUE(link::hello(line).has_value());
  const auto calibrated = calib::calibrate_panel(line, 320, 240, 300ms);
  ASSERT_FALSE(calibrated.has_value());
  EXPECT_EQ(calibrated.error().render(), "waiting for tap 1 of 4: no tap arrived");
  // No result was stored, so the deck is still calibrating.
  EXPECT_EQ(deck_state()["calibrating"], true);
  const Canvas shot = screenshot();
  EXPECT_EQ(pixel_at(shot, 20, 10), (Rgb{255, 255, 255}));  // the crosshair's column
  EXPECT_EQ(pixel_at(shot, 30, 20), (Rgb{255, 255, 255}));  // its row
  // (19,19) lies off both the row and the column of the crosshair at (20,20), so it stays black.
  EXPECT_EQ(pixel_at(shot, 19, 19), (Rgb{0, 0, 0}));
}

// Taps on the crosshairs of the fallback panel (the deck's own touch model) fit it within a unit: the
// taps land on whole pixels.
TEST_F(BenchVerbs, FactoryProvisionsOneUnitAfterAnother) {
  test::VirtualDisplay screen;
  // Without Xvfb the display name is empty, and the test stops here.
  ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";
  use_display(screen);
  // Exported before any deck starts, so the expected card and the golden image's icon count come
  // from the same profiles.
  const json card = exported_card();
  // The card holds one entry more than its icons, so the icon count is card.size() - 1.
  const auto golden = fmt::format("golden image: 4 profile(s), {} icon(s)", card.size() - 1);
  for (const std::uint32_t unit : {1u, 2u}) {
    SCOPED_TRACE(unit);
    // A new deck name for each unit, so each run meets a distinct board.
    deck_name = fmt::format("bench-deck-{}", unit);
    start_deck();
    const auto [code, lines] = run_tapped({"factory"}, on_target);
    EXPECT_EQ(code, 0);
    // Each factory run prints the golden image line first, then the unit id as eight hex digits
    // and the five steps.
    const Lines expected = concat(concat({golden, fmt::format("=== unit {:08X} ===", unit), "[1/5] panel 0x9341",
                                          "[2/5] burning unit id"},
                                         tap_lines()),
                                  concat(card_lines(card), {"[5/5] HID self-test",
                                                            fmt::format("unit {:08X} PASS in #s - recorded in {}", unit,
                                                                        factory_log().string())}));
    EXPECT_EQ(lines_of(seconds_masked(verb_text())), expected);
    const auto state = deck_state();
    EXPECT_EQ(state["unit_id"], fmt::format("{:08X}", unit));
    // The taps on target fit the fallback panel's calibration.
    EXPECT_EQ(state["calibration"], json::array({89, 1614, 171, 1368}));
    // The card here and the export both come from the same profiles, so they must list the same
    // files.
    EXPECT_EQ(state["files"], card);  // the golden card is the card a sync writes
    // The last entry the deck typed is the HID self-test's keystrokes.
    EXPECT_EQ(state["typed"].back()["keys"], "test");
    // Dropping the deck ends this board before the next one starts under its own name.
    deck.reset();
    std::filesystem::remove_all(scratch.path() / "card");  // the next board comes with a blank card
  }
  // Unit 2 follows 1 because the second run reads its next id from the log the first run appended
  // to.
  EXPECT_EQ(seconds_masked(csv()), std::string(csv_header) + "1,9341,0.2.1,59004E06AB005805,PASS,#\n" +
                                       "2,9341,0.2.1,59004E06AB005805,PASS,#\n");
}

TEST_F(BenchVerbs, FactoryWithoutADisplayFailsTheKeyboardTest) {
  // No use_display here, so DISPLAY stays unset for the deck and the keyboard test has nothing to
  // watch.
  start_deck();
  const auto [code, lines] = run_tapped({"factory"}, on_target);
  EXPECT_EQ(code, 1);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
            (Lines{"[5/5] HID self-test", "HID self-test: no keystroke could be watched: no X display to watch the keyboard on",
                   "error: no keystroke reached the host - reject this unit (check the USB data lines)"}));
  // The failed run is still logged under FAIL_HID, and its calibration is kept in the log.
  EXPECT_EQ(seconds_masked(csv()), std::string(csv_header) + "1,9341,0.2.1,59004E06AB005805,FAIL_HID,#\n");
  EXPECT_EQ(deck_state()["unit_id"], "00000001");  // burnt before the failure
}

// A board the companion cannot serve is turned away before it gets a unit id, a calibration or a
// card: the wrong display controller, and a panel size the self-test would fail.
TEST_F(BenchVerbs, FactoryRejectsAPanelTheCompanionDoesNotDrive) {
  struct Case {
    std::vector<std::string> options;
    std::string panel_line;
    std::string error;
    std::string csv_line;
  };
  // The first case fails on the controller id and the second on the panel size. Neither gets as
  // far as writing a calibration to the log.
  const Case cases[] = {
      {{"--panel-id", "0x7789"},
       "[1/5] panel 0x7789",
       "error: wrong display controller: 0x7789, expected 0x9341. Reject this shield - the firmware's driver only "
       "speaks ILI9341.",
       "1,7789,0.2.1,,REJECT_PANEL,#\n"},
      {{"--panel-size", "480x320"},
       "[1/5] panel 0x9341",
       "error: wrong panel size: 480x320, expected 320x240. Reject this shield - the companion draws for 320x240 panels "
       "only.",
       "1,9341,0.2.1,,REJECT_PANEL,#\n"},
  };
  for (const auto& [options, panel_line, error, csv_line] : cases) {
    SCOPED_TRACE(panel_line + " " + options.back());
    // Each case starts with no log, so the id is again 1 and the log holds only this case's line.
    std::filesystem::remove(factory_log());
    start_deck(options);
    // No taps are needed, since the rejection comes at step 1.
    const auto run = korrimand({"factory"});
    EXPECT_EQ(run.exit_code, 1);
    // After the golden image's lines (without a display, the keyboard layout's too).
    const auto lines = lines_of(test::without_stamps(run.out));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()), (Lines{"=== unit 00000001 ===", panel_line, error}));
    EXPECT_EQ(seconds_masked(csv()), std::string(csv_header) + csv_line);
    const auto state = deck_state();
    // The deck keeps the FFFFFFFF it started with, so no id was burnt.
    EXPECT_EQ(state["unit_id"], "FFFFFFFF");
    EXPECT_EQ(state["files"], json::array());
    deck.reset();
  }
}

// A deck that answers on another protocol is no missing deck: each bench verb gives the refusal
// and its advice, and changes nothing.
TEST_F(BenchVerbs, ADeckOfAnotherProtocolIsRefusedWithItsAdvice) {
  // The virtual deck answers the handshake on protocol 2.
  start_deck({"--protocol", "2"});
  const std::string refusal =
      "error: device speaks protocol v2, this build speaks v3. The deck is behind: flash it with `korrimand flash "
      "--force`, or in Studio use device \xE2\x96\xB8 Update firmware, then sync again.";
  // Each verb's earlier output may differ, so only the last line is compared.
  for (const std::string name : {"calibrate", "factory", "selftest"}) {
    const auto run = korrimand({name});
    EXPECT_EQ(run.exit_code, 1) << name;
    const auto lines = lines_of(test::without_stamps(run.out));
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(lines.back(), refusal) << name;
  }
  // No log file appears, so factory stopped before logging anything.
  EXPECT_FALSE(std::filesystem::exists(factory_log()));
  EXPECT_EQ(deck_state()["unit_id"], "FFFFFFFF");
}

TEST_F(BenchVerbs, FactoryStopsOnABoardProvisionedBefore) {
  // The log's largest id is 42, so the next id is 43, printed 0000002B, while the board already
  // reports 0000002A.
  const std::string log = std::string(csv_header) + "41,9341,0.2.1,59004E06AB005805,PASS,9\n42,9341,0.2.1,,FAIL_CAL,61\n";
  test::spit(factory_log(), log);
  start_deck({"--unit-id", "0000002A"});
  const auto run = korrimand({"factory"});
  EXPECT_EQ(run.exit_code, 1);
  const auto lines = lines_of(test::without_stamps(run.out));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
            (Lines{"=== unit 0000002B ===", "[1/5] panel 0x9341",
                   "error: this board already carries unit 0000002A, but the log says the next id is 0000002B. It has "
                   "been provisioned before - check the log before continuing."}));
  // The log is left exactly as it was seeded.
  EXPECT_EQ(csv(), log);
  EXPECT_EQ(deck_state()["files"], json::array());
}

TEST_F(BenchVerbs, FactoryRecordsAFailedCalibration) {
  start_deck({"--unit-id", "00000001"});  // a repeated run on the board that took the next id
  // Four taps on one spot give the same error calibrate gives, prefixed with FAIL_CAL.
  const auto [code, lines] = run_tapped({"factory"}, {{{160, 120}, {160, 120}, {160, 120}, {160, 120}}});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(lines.back(), "error: FAIL_CAL: horizontal axis: both edges read the same (495); the panel is not "
                          "resolving position");
  // A failed calibration leaves the calibration column empty.
  EXPECT_EQ(seconds_masked(csv()), std::string(csv_header) + "1,9341,0.2.1,,FAIL_CAL,#\n");
  EXPECT_EQ(deck_state()["files"], json::array());
}

TEST_F(BenchVerbs, SelftestPassesAGoodDeckAndChangesNothingButTheScreen) {
  test::VirtualDisplay screen;
  ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";
  use_display(screen);
  // The unit id set here lets the unit id check show an assigned id.
  start_deck({"--unit-id", "0000002A", "--free-ram", "1000"});
  // sync writes the card, and calibrate --reset stores a calibration, before the state is taken as
  // the baseline.
  ASSERT_EQ(korrimand({"sync"}).exit_code, 0);
  ASSERT_EQ(korrimand({"calibrate", "--reset"}).exit_code, 0);
  auto before = deck_state();
  const auto run = korrimand({"selftest"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  // The blit rate varies from machine to machine, so its figure is masked.
  const auto text = std::regex_replace(test::without_stamps(run.out), std::regex("blit      [0-9]+ frames/s"), "blit      # frames/s");
  EXPECT_EQ(lines_of(text),
            (Lines{"PASS link      protocol v3", "PASS panel     0x9341 (want 0x9341)", "PASS geometry  320x240",
                   "PASS free ram  1000 bytes (floor 300)", "PASS firmware  0.2.1 (this build carries 0.2.1)",
                   "PASS unit id   0000002A", "PASS card      showing profile 0 page 0",
                   "PASS blit      # frames/s (floor 200)", "PASS hid       keystroke reached the host",
                   "all 9 checks passed"}));
  auto after = deck_state();
  EXPECT_EQ(after["typed"].back()["keys"], "test");
  // Apart from these two entries, selftest must leave the deck's state as it was.
  for (auto* state : {&before, &after}) {
    state->erase("typed");  // the deck's own record of its keyboard, which the test used
    state->erase("port");
  }
  EXPECT_EQ(after, before);
}

TEST_F(BenchVerbs, SelftestFailsEachCheckADeckFails) {
  // Panel id, free RAM under the 300 floor and older firmware each fail their own row. No sync
  // gives the card failure and no display gives the hid failure: 5 of 9 in all.
  start_deck({"--panel-id", "0x7789", "--free-ram", "250", "--firmware", "0.2.0"});
  const auto run = korrimand({"selftest"});
  EXPECT_EQ(run.exit_code, 1);
  const auto text = std::regex_replace(test::without_stamps(run.out), std::regex("blit      [0-9]+ frames/s"), "blit      # frames/s");
  EXPECT_EQ(lines_of(text),
            (Lines{"PASS link      protocol v3", "FAIL panel     0x7789 (want 0x9341)", "PASS geometry  320x240",
                   "FAIL free ram  250 bytes (floor 300)", "FAIL firmware  0.2.0 (this build carries 0.2.1)",
                   "PASS unit id   unassigned (never went through `korrimand factory`)",
                   "FAIL card      mounted, but no config loaded - run `korrimand sync` (a card written by an older "
                   "companion no longer parses)",
                   "PASS blit      # frames/s (floor 200)",
                   "FAIL hid       no keystroke could be watched: no X display to watch the keyboard on",
                   "error: 5 of 9 checks failed"}));
}

TEST_F(BenchVerbs, WithADaemonRunningEachVerbAsksForThePort) {
  start_deck();
  start_daemon();
  // Once the daemon reports the connection it holds the port, so each verb finds the port in use.
  ASSERT_TRUE(wait_for_line("connected: panel 0x9341")) << output();
  const auto port = test::wait_for_port(deck_name, test::sketch_product)->device;
  const std::string in_use = fmt::format("opening {}: the port is in use by another program", port);
  // calibrate words the failure differently from factory and selftest, but every message ends with
  // the port's in-use text.
  const std::pair<std::string, std::string> cases[] = {
      {"calibrate", "error: connecting to the deck (quit a running daemon from the tray first): " + in_use},
      {"factory", "error: no deck answered - check the cable, and quit a running daemon from the tray: " + in_use},
      {"selftest", "error: no deck answered - check the cable, and quit a running daemon from the tray: " + in_use},
  };
  for (const auto& [verb_name, last_line] : cases) {
    const auto run = korrimand({verb_name});
    EXPECT_EQ(run.exit_code, 1) << verb_name;
    EXPECT_EQ(lines_of(test::without_stamps(run.out)).back(), last_line) << verb_name;
  }
  // factory never reached a step that writes the log.
  EXPECT_FALSE(std::filesystem::exists(factory_log()));
}

}  // namespace
}  // namespace korrimand
