#pragma once
// What the companion sends for the status strip: the four readings (7 bytes each) and the date text.
// The deck lays the strip out itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "profile/settings.h"

namespace korrimand {

/// The measurements the strip readings are made from; optional ones are absent when the machine
/// cannot measure them.
struct ReadingValues {
  int cpu = 0;                           ///< percent
  int ram = 0;                           ///< memory load, percent
  int down = 0;                          ///< KiB/s
  int up = 0;                            ///< KiB/s
  std::uint64_t disk_free = 0;           ///< GiB
  std::uint64_t disk_total = 0;          ///< GiB; 0 when unknown
  int disk_busy = 0;                     ///< percent
  std::optional<double> gpu;             ///< percent
  std::optional<double> temperature;     ///< degrees Celsius
  std::optional<int> battery;            ///< percent
  double uptime_hours = 0;
};

/// One reading in the strip frame: its code letter, a bar percentage (255 for no bar) and five
/// characters of text.
using EncodedReading = std::array<std::uint8_t, 7>;

/// The 7 bytes of `reading`; an unavailable value has bar 255 and the text "   --".
[[nodiscard]] EncodedReading encode_reading(Reading reading, const ReadingValues& values);

/// The 7 bytes of a reading that has not been measured: its code letter, no bar and "   --".
[[nodiscard]] EncodedReading unavailable_reading(Reading reading);

/// "Sat 13 Dec": weekday 0-6 from Sunday, day of the month, month 1-12; "---" for a name out of range.
[[nodiscard]] std::string strip_date_text(int weekday, int day, int month);

}  // namespace korrimand
