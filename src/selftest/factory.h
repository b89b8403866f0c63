#pragma once
// `factory`: provisioning one freshly built board on the bench (display check, the next unit id,
// calibration, the golden card, the keyboard test) and one line per unit in factory-log.csv.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace korrimand {

inline constexpr std::string_view factory_log_name = "factory-log.csv";
inline constexpr std::string_view factory_log_header = "unit,panel,firmware,calibration,result,seconds\n";

/// One unit's line of factory-log.csv.
struct FactoryRecord {
  std::uint32_t unit = 0;
  std::uint16_t panel = 0;
  std::string firmware;     ///< "X.Y.Z"
  std::string calibration;  ///< 16 hexadecimal digits, or empty
  std::string result;       ///< PASS, REJECT_PANEL, FAIL_CAL, FAIL_CARD or FAIL_HID
  double seconds = 0;
};

/// "1,9341,0.2.1,5900...,PASS,12\n".
[[nodiscard]] std::string factory_log_line(const FactoryRecord& record);

/// Appends the record to `file`, the header first when the file did not exist.
[[nodiscard]] Status append_factory_log(const std::filesystem::path& file, const FactoryRecord& record);

/// One more than the largest unit number in the first column of the log's text (after its header);
/// 1 when it holds none.
[[nodiscard]] std::uint32_t next_unit_id_in(std::string_view log_text);

/// The same for the log file; 1 when it is missing or unreadable.
[[nodiscard]] std::uint32_t next_unit_id(const std::filesystem::path& file);

/// The `factory` verb.
[[nodiscard]] Status run_factory();

}  // namespace korrimand
