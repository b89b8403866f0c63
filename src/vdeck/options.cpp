/*
 * Reads the virtual deck's command line as strict flag/value pairs into Options, starting from the
 * defaults each field already holds. It also builds the usage text from the head, the shared fault
 * syntax and the fault notes. parse_options walks the words two at a time and stops at the first
 * pair that parse_option rejects. A flag given twice keeps its last value. The name is checked
 * only after every pair has been read.
 */
#include "vdeck/options.h"

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8_path.h"
#include "ports/virtual_ports.h"
#include "vdeck/fault_command.h"
#include "vdeck/number_argument.h"

namespace korrimand::vdeck {
namespace {

constexpr std::string_view usage_head = R"(usage:
  korrimand-virtual-deck [options]           serve a virtual deck until SIGINT or SIGTERM
  korrimand-virtual-deck ctl NAME COMMAND    control a running one

options:
  --name NAME            registry name (default vdeck): NAME.port and NAME.ctl in the runtime folder
  --card DIR             the card folder (default: virtual-deck/NAME in the data folder)
  --panel-id ID          panel controller id reported in HELLO_ACK (default 0x9341)
  --panel-size WxH       panel size (default 320x240)
  --free-ram N           free RAM reported (default 1100)
  --firmware X.Y.Z       firmware version it starts with (default 0.2.1)
  --unit-id HEX          stored unit id (default none: FFFFFFFF)
  --protocol N           protocol version reported (default 3)
  --baud N               emulate the line rate in both directions (default off)
  --turnaround-ms N      emulate this delay before every answer (default 0)
  --touch-model XO,XM,YO,YM  the panel reads touches as one that this calibration fits (x origin and
                         multiplier, y origin and multiplier; default the fallback for its size)

commands:
  tap N | hold N | release | touch X Y | touch-model XO XM YO YM | report BYTE... | raw BYTE... |
  screenshot FILE.png | state | log | unplug | replug | ping
  (touch: a tap at that pixel, reported raw while calibrating; report: a PRESS frame, raw: a RAW TOUCH
  frame with those payload bytes)
)";

// Printed right after fault_syntax, as usage_text puts them together.
constexpr std::string_view usage_faults = R"(
        (stall: the deck takes nothing the PC writes, so the PC's writes time out, until off;
        block-size: what the bootloader's "b" reports, none: "N"; corrupt-read: that flash byte
        reads back with every bit flipped)
)";

Result<Version> parse_firmware(std::string_view text) {
  if (auto version = parse_version(text)) return *version;
  return fail("firmware version must be X.Y.Z, not \"{}\"", text);
}

Status parse_panel_size(std::string_view value, DeckIdentity& identity) {
  // Splits at the first lowercase 'x': "320x240" gives 320 and 240. With no 'x', the height is
  // parsed from empty text and fails. "320X240" and "320x240x1" fail too. Either failure is
  // reported with this single message, not with parse_number's.
  const auto x = value.find('x');
  auto w = parse_number<std::uint16_t>(value.substr(0, x), "--panel-size width");
  auto h = parse_number<std::uint16_t>(x == std::string_view::npos ? std::string_view{} : value.substr(x + 1),
                                       "--panel-size height");
  if (!w || !h) return fail("--panel-size must be WxH, such as 320x240");
  identity.width = *w;
  identity.height = *h;
  return {};
}

template <typename T>
Status set(Result<T> parsed, T& field) {
  if (!parsed) return std::unexpected(parsed.error());
  field = *parsed;
  return {};
}

Status parse_option(std::string_view flag, std::string_view value, Options& options) {
  DeckIdentity& identity = options.identity;
  // --name and --card cannot fail here; the name is checked after the loop. --card is made
  // absolute against the current directory at parse time. --panel-id and --unit-id are read as
  // hex, so "9341" and "0x9341" are the same; the other numbers are decimal.
  if (flag == "--name") options.name = std::string(value);
  else if (flag == "--card") options.card = std::filesystem::absolute(path_from_utf8(value));
  else if (flag == "--panel-id") return set(parse_number<std::uint16_t>(value, "--panel-id", 16), identity.panel_id);
  else if (flag == "--free-ram") return set(parse_number<std::uint16_t>(value, "--free-ram"), identity.free_ram);
  else if (flag == "--firmware") return set(parse_firmware(value), identity.firmware);
  else if (flag == "--unit-id") return set(parse_number<std::uint32_t>(value, "--unit-id", 16), identity.unit_id);
  else if (flag == "--protocol") return set(parse_number<std::uint8_t>(value, "--protocol"), identity.protocol);
  else if (flag == "--baud") return set(parse_number<std::uint32_t>(value, "--baud"), options.baud);
  else if (flag == "--turnaround-ms") return set(parse_number<std::uint32_t>(value, "--turnaround-ms"), options.turnaround_ms);
  else if (flag == "--panel-size") return parse_panel_size(value, identity);
  else if (flag == "--touch-model") {
    // The model is split on commas, and parse_touch_model rejects anything that does not give
    // exactly four pieces.
    const auto numbers = split(value, ',');
    auto model = parse_touch_model(numbers);
    if (!model) return std::unexpected(model.error());
    options.touch_model = *model;
  }
  else return fail("unknown option {}\n{}", flag, usage_text());
  return {};
}

}  // namespace

Result<Calibration> parse_touch_model(std::span<const std::string_view> numbers) {
  if (numbers.size() != 4) return fail("a touch model is four numbers: x origin, x multiplier, y origin, y multiplier");
  // The origins are signed 16-bit and may be negative. The multipliers are unsigned 16-bit.
  auto x_origin = parse_number<std::int16_t>(numbers[0], "the x origin");
  auto x_multiplier = parse_number<std::uint16_t>(numbers[1], "the x multiplier");
  auto y_origin = parse_number<std::int16_t>(numbers[2], "the y origin");
  auto y_multiplier = parse_number<std::uint16_t>(numbers[3], "the y multiplier");
  // All four are parsed before any check, and the first failure in field order is the one
  // reported.
  if (!x_origin) return std::unexpected(x_origin.error());
  if (!x_multiplier) return std::unexpected(x_multiplier.error());
  if (!y_origin) return std::unexpected(y_origin.error());
  if (!y_multiplier) return std::unexpected(y_multiplier.error());
  return Calibration{*x_origin, *x_multiplier, *y_origin, *y_multiplier};
}

// The two spaces indent the fault syntax to line up with the command lines above it.
std::string usage_text() { return fmt::format("{}  {}{}", usage_head, fault_syntax, usage_faults); }

Result<Options> parse_options(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    // A final word with no value ends up here, whether it is a known flag missing its value or an
    // unknown word.
    if (i + 1 >= args.size()) return fail("{} needs a value (or unknown option)\n{}", args[i], usage_text());
    if (auto parsed = parse_option(args[i], args[i + 1], options); !parsed) return std::unexpected(parsed.error());
  }
  // Checked after every pair is read, so only the last --name given is tested.
  if (!ports::valid_port_name(options.name)) return fail("{} is not a usable name (letters, digits, - _ .)", options.name);
  return options;
}

}  // namespace korrimand::vdeck
