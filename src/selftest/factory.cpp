/*
 * Provisions one freshly built board at the bench. run_factory first compiles the profiles and
 * takes the next unit number from the CSV log. It then discovers a deck, turns away a wrong panel,
 * and burns the unit id. provision then runs calibration, writes the card and runs the HID test,
 * in that order. A rejected panel and any board that took its unit id each end in one appended log
 * line. The log is the only counter: the next unit is one more than the largest number in its
 * first column.
 */
#include "selftest/factory.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <utility>

#include "base/little_endian.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "calib/calib.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "link/discovery.h"
#include "link/handshake.h"
#include "link/sync.h"
#include "platform/files.h"
#include "selftest/hid_test.h"
#include "selftest/selftest.h"
#include "snapshot/compiled_profiles.h"

namespace korrimand {
namespace {

using Clock = std::chrono::steady_clock;

// How long burn_unit_id waits for the deck's ack after sending the unit id frame.
constexpr std::chrono::seconds unit_id_ack{2};
constexpr std::uint64_t factory_log_limit = 64 * 1024 * 1024;  // a line for each of hundreds of thousands of units

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Sends the unit number as the payload of a unit_id frame, then waits for an ack. A send failure
// and a missing ack are wrapped under the same refusal message.
Status burn_unit_id(link::Link& deck, std::uint32_t unit) {
  std::vector<std::uint8_t> payload;
  append_u32(payload, unit);
  constexpr std::string_view refused = "device did not accept the unit id";
  if (auto sent = link::send(deck, link::FrameType::unit_id, payload); !sent) return fail(wrap(sent.error(), std::string(refused)));
  if (auto acked = link::wait_for(deck, link::FrameType::ack, unit_id_ack); !acked) {
    return fail(wrap(acked.error(), std::string(refused)));
  }
  return {};
}

// Pushes the compiled config to the deck with a look derived only from the golden lift. Each file
// pushed is logged as "[n/total] path".
Status write_golden_card(link::Link& deck, const CompiledProfiles& golden) {
  const auto report = [](std::size_t number, std::size_t total, std::string_view path) {
    log_line(fmt::format("      [{}/{}] {}", number, total, path));
  };
  const auto look = link::sync_look(std::nullopt, golden.lift);
  auto written = link::push_config(deck, golden.config, look, true, data_dir(), report);
  if (!written) return std::unexpected(written.error());
  log_line(fmt::format("      {} file(s)", golden.config.icons.size()));
  return {};
}

// Steps 3 to 5 on a board that took its unit id: the record's calibration and result, and the error
// behind a failing result.
struct Provisioned {
  // Empty unless calibration succeeded and the card was written, so FAIL_CAL and FAIL_CARD rows
  // carry no calibration.
  std::string calibration;
  std::string result = "PASS";
  std::optional<Error> error;
};

// Each step runs only if the previous one succeeded, and the first failure decides the result. HID
// failures carry no error: a keyboard that cannot be watched is only logged here, so run_factory
// tells these apart by the result text alone.
Provisioned provision(link::Link& deck, const link::DeviceInfo& device, const CompiledProfiles& golden) {
  log_line("[3/5] calibration - tap each crosshair");
  auto calibration = calib::calibrate_panel(deck, device.width, device.height);
  if (!calibration) return {"", "FAIL_CAL", calibration.error()};
  log_line("[4/5] writing the card");
  if (auto card = write_golden_card(deck, golden); !card) return {"", "FAIL_CARD", card.error()};
  log_line("[5/5] HID self-test");
  // Formatted before the HID test so a FAIL_HID record still keeps the board's calibration.
  const auto text = calib::calibration_hex(*calibration);
  auto arrived = hid_test(deck);
  if (!arrived) {
    log_line(fmt::format("HID self-test: {}", arrived.error()));
    return {text, "FAIL_HID", std::nullopt};
  }
  return {text, *arrived ? "PASS" : "FAIL_HID", std::nullopt};
}

// Why a board is turned away before anything is written to it: a display the firmware cannot drive,
// or a panel of a size the companion does not draw for (which the self-test would fail later).
std::optional<Error> panel_rejection(const link::DeviceInfo& device) {
  // The controller is checked first, so a board wrong in both ways reports only the controller.
  if (device.panel_id != expected_panel_id) {
    return make_error("wrong display controller: 0x{:04X}, expected 0x{:04X}. Reject this shield - the firmware's "
                      "driver only speaks ILI9341.",
                      device.panel_id, expected_panel_id);
  }
  if (!drives_panel_size(device.width, device.height)) {
    return make_error("wrong panel size: {}x{}, expected {}x{}. Reject this shield - the companion draws for "
                      "{}x{} panels only.",
                      device.width, device.height, expected_width, expected_height, expected_width, expected_height);
  }
  return std::nullopt;
}

// Accepts only a whole unsigned decimal field that fits 32 bits: "12" gives 12, while "", "-1",
// "12a" and values past 4294967295 give nullopt.
std::optional<std::uint32_t> decimal_unit(std::string_view field) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
  return value;
}

}  // namespace

// The panel is printed as four uppercase hex digits and the seconds are rounded to a whole number,
// matching the header's column order.
std::string factory_log_line(const FactoryRecord& record) {
  return fmt::format("{},{:04X},{},{},{},{:.0f}\n", record.unit, record.panel, record.firmware, record.calibration,
                     record.result, record.seconds);
}

// Existence is read before opening, because opening for append leaves the file present either way.
// A failed existence check counts as a new file and gets the header.
Status append_factory_log(const std::filesystem::path& file, const FactoryRecord& record) {
  std::error_code ignored;
  const bool existed = std::filesystem::exists(file, ignored);
  std::FILE* stream = platform::open_for_append(file);
  if (stream == nullptr) return fail("opening {}", utf8_of(file));
  // The header and the record go out in one fwrite, so a fresh file never holds a header without
  // its line.
  std::string text = existed ? std::string() : std::string(factory_log_header);
  text += factory_log_line(record);
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  // The stream is closed even when the write fell short, and a failing close also fails the
  // append.
  const bool closed = std::fclose(stream) == 0;
  if (!written || !closed) return fail("writing {}", utf8_of(file));
  return {};
}

// Skips the first line whatever it holds, then parses the trimmed text before each line's first
// comma. Lines that do not parse are ignored, such as the empty piece after a trailing newline.
// Example: a header plus units 3 and 7 gives 8. A largest unit of 4294967295 wraps the result to 0
// by unsigned arithmetic.
std::uint32_t next_unit_id_in(std::string_view log_text) {
  std::uint32_t largest = 0;
  bool header = true;
  for (const auto line : split(log_text, '\n')) {
    // std::exchange yields true only on the first pass, which skips the header.
    if (std::exchange(header, false)) continue;
    // A line without a comma is parsed whole, since find returns npos and substr then takes the
    // rest.
    const auto unit = decimal_unit(trim(line.substr(0, line.find(','))));
    if (unit && *unit > largest) largest = *unit;
  }
  return largest + 1;
}

std::uint32_t next_unit_id(const std::filesystem::path& file) {
  // A missing or unreadable log starts numbering at 1.
  const auto text = platform::read_file(file, factory_log_limit);
  return text ? next_unit_id_in(*text) : 1;
}

Status run_factory() {
  const auto started = Clock::now();
  // Compiled before any deck is touched, so a profile error stops the run before anything is
  // written.
  auto golden = load_and_compile(false);
  if (!golden) return std::unexpected(golden.error());
  log_line(fmt::format("golden image: {} profile(s), {} icon(s)", golden->profiles.size(), golden->config.icons.size()));
  const auto log_file = data_dir() / factory_log_name;
  const std::uint32_t unit = next_unit_id(log_file);
  log_line(fmt::format("=== unit {:08X} ===", unit));

  auto found = link::discover();
  if (!found) return fail(link::failure_report(found.error(), no_deck_answered));
  if (!found->device) return fail("handshake produced no device info");
  const link::DeviceInfo device = *found->device;
  const auto firmware = link::firmware_text(device);

  log_line(fmt::format("[1/5] panel 0x{:04X}", device.panel_id));
  // The rejection row records the panel the board reported, with no calibration. A failed append
  // is returned in place of the rejection.
  if (const auto rejected = panel_rejection(device)) {
    const FactoryRecord record{unit, device.panel_id, firmware, "", "REJECT_PANEL", seconds_since(started)};
    if (auto appended = append_factory_log(log_file, record); !appended) return appended;
    return fail(*rejected);
  }
  // A board carrying exactly the next id is let through and burnt again. This happens after a burn
  // whose ack never came, which leaves no log line.
  if (device.unit_id != link::no_unit_id && device.unit_id != unit) {
    return fail("this board already carries unit {:08X}, but the log says the next id is {:08X}. It has been "
                "provisioned before - check the log before continuing.",
                device.unit_id, unit);
  }
  log_line("[2/5] burning unit id");
  // A failed burn returns before logging, so the unit number stays free for the next run.
  if (auto burnt = burn_unit_id(*found, unit); !burnt) return burnt;

  const auto outcome = provision(*found, device, *golden);
  const double seconds = seconds_since(started);
  // The expected panel id equals the board's here, because the panel check already passed.
  const FactoryRecord record{unit, expected_panel_id, firmware, outcome.calibration, outcome.result, seconds};
  // The record is appended before the outcome is reported, so failing units are counted too.
  if (auto appended = append_factory_log(log_file, record); !appended) return appended;
  // The result word, for example FAIL_CAL, becomes the outer message around the step's error.
  if (outcome.error) return fail(wrap(*outcome.error, outcome.result));
  // Both HID outcomes land here: a key never seen, and a keyboard that could not be watched.
  if (outcome.result == "FAIL_HID") return fail("no keystroke reached the host - reject this unit (check the USB data lines)");
  log_line(fmt::format("unit {:08X} PASS in {:.0f}s - recorded in {}", unit, seconds, utf8_of(log_file)));
  return {};
}

}  // namespace korrimand
