/*
 * Encodes strip readings as seven bytes each: a code letter, a bar percentage or 255 for none, and
 * five characters of text. encode_reading hands each reading kind to a helper. The helpers clamp
 * their values so the text always fits five characters, and they fall back to the unavailable form
 * for absent or non-finite values. strip_date_text builds the date text from index tables.
 */
#include "render/strip.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace korrimand {
namespace {

constexpr std::uint8_t no_bar = 255;

EncodedReading make(char code, int bar, std::string_view text) {
  EncodedReading out{};
  out[0] = static_cast<std::uint8_t>(code);
  out[1] = static_cast<std::uint8_t>(bar);
  // Text longer than five characters is cut off, and shorter text is padded with spaces.
  for (std::size_t i = 0; i < 5; ++i) out[2 + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
  return out;
}

EncodedReading percent(char code, int value) {
  const int clamped = std::clamp(value, 0, 100);
  // Three right-aligned digits, a percent sign and a space fill the five characters: 7 gives "  7%
  // " and 100 gives "100% ".
  return make(code, clamped, fmt::format("{:>3}% ", clamped));
}

EncodedReading unavailable(char code) { return make(code, no_bar, "   --"); }

EncodedReading rate(char code, int kib_per_second) {
  const int value = std::max(kib_per_second, 0);
  // Up to 9999 KiB/s is shown in KiB, e.g. 512 gives " 512K"; above that it is whole MiB, so 20480
  // gives "  20M". A negative rate shows as 0K.
  if (value <= 9999) return make(code, no_bar, fmt::format("{:>4}K", value));
  return make(code, no_bar, fmt::format("{:>4}M", value / 1024));
}

EncodedReading disk_used(const ReadingValues& values) {
  if (values.disk_total == 0) return unavailable('S');
  // Free space is capped at the total so the share never goes negative. Integer division truncates
  // the free share, which rounds the used share up: 333 free of 1000 gives 33, so 67 used.
  const auto used = 100 - std::min(values.disk_free, values.disk_total) * 100 / values.disk_total;
  return percent('S', static_cast<int>(used));
}

EncodedReading gpu(const ReadingValues& values) {
  if (!values.gpu || !std::isfinite(*values.gpu)) return unavailable('G');
  // The value is clamped before the cast so the conversion stays in range; percent then clamps it
  // again to 0-100.
  return percent('G', static_cast<int>(std::clamp(std::round(*values.gpu), 0.0, 255.0)));
}

EncodedReading temperature(const ReadingValues& values) {
  if (!values.temperature || !std::isfinite(*values.temperature)) return unavailable('T');
  // The -999 to 9999 range keeps the number within four characters before the "C".
  const auto degrees = static_cast<int>(std::clamp(std::round(*values.temperature), -999.0, 9999.0));
  return make('T', no_bar, fmt::format("{:>4}C", degrees));
}

EncodedReading uptime(const ReadingValues& values) {
  // Non-finite or negative uptime shows as 0h.
  const double hours = std::isfinite(values.uptime_hours) ? std::max(values.uptime_hours, 0.0) : 0.0;
  if (hours < 100) return make('H', no_bar, fmt::format("{:>4}h", static_cast<int>(hours)));
  // From 100 hours on, whole days are shown, capped at 9999; e.g. 150 hours gives "   6d".
  return make('H', no_bar, fmt::format("{:>4}d", static_cast<int>(std::min(hours / 24, 9999.0))));
}

}  // namespace

EncodedReading encode_reading(Reading reading, const ReadingValues& values) {
  switch (reading) {
    case Reading::cpu:
      return percent('C', values.cpu);
    case Reading::ram:
      return percent('R', values.ram);
    case Reading::down:
      return rate('D', values.down);
    case Reading::up:
      return rate('U', values.up);
    case Reading::disk_used:
      return disk_used(values);
    case Reading::disk_busy:
      return percent('I', values.disk_busy);
    case Reading::gpu:
      return gpu(values);
    case Reading::temp:
      return temperature(values);
    case Reading::battery:
      return values.battery ? percent('B', *values.battery) : unavailable('B');
    case Reading::uptime:
      return uptime(values);
  }
  // Reached only for a Reading value outside the listed cases.
  return unavailable('?');
}

EncodedReading unavailable_reading(Reading reading) {
  // Encodes zero values only to learn the reading's code letter, then rebuilds the bytes in the
  // unavailable form.
  return unavailable(static_cast<char>(encode_reading(reading, ReadingValues{})[0]));
}

std::string strip_date_text(int weekday, int day, int month) {
  static constexpr std::array<std::string_view, 7> weekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto name = [](const auto& names, int index) {
    return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)]
                                                                : std::string_view("---");
  };
  // Month is 1-based, hence the minus one; the day is zero-padded to two digits, so weekday 6, day
  // 3, month 12 gives "Sat 03 Dec".
  return fmt::format("{} {:02} {}", name(weekdays, weekday), day, name(months, month - 1));
}

}  // namespace korrimand
