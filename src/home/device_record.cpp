/*
 * Keeps the deck's firmware version, and an optional reason it cannot be used, as a small text
 * file in the data folder. The file holds a version line, then the reason on a second line when
 * there is one.
 */
#include "home/device_record.h"

#include "base/text.h"
#include "base/utf8_path.h"
#include "platform/files.h"

namespace korrimand {
namespace {

constexpr std::uint64_t device_record_limit = 4096;  // a version and a reason

}  // namespace

std::string format_device_record(const Version& firmware, std::string_view unusable_because) {
  std::string text = format_version(firmware);
  // An empty reason writes the version alone, so parsing finds no newline and leaves the reason at
  // its default.
  if (!unusable_because.empty()) text += fmt::format("\n{}", unusable_because);
  return text;
}

DeviceRecord parse_device_record(std::string_view text) {
  const auto line_end = text.find('\n');
  DeviceRecord record;
  record.firmware = parse_version(text.substr(0, line_end));
  // Example: "1.2.3\nold bootloader" reads as version 1.2.3 and reason "old bootloader"; an
  // unreadable first line still keeps the reason, with no firmware.
  if (line_end != std::string_view::npos) record.unusable_because = std::string(trim(text.substr(line_end + 1)));
  return record;
}

Status write_device_record(const std::filesystem::path& data_folder, const Version& firmware,
                           std::string_view unusable_because) {
  const auto path = data_folder / device_record_file;
  return context(platform::replace_file(path, format_device_record(firmware, unusable_because)), "writing {}",
                 utf8_of(path));
}

void remove_device_record(const std::filesystem::path& data_folder) {
  std::error_code ignored;
  std::filesystem::remove(data_folder / device_record_file, ignored);
}

std::optional<DeviceRecord> read_device_record(const std::filesystem::path& data_folder) {
  const auto text = platform::read_file(data_folder / device_record_file, device_record_limit);
  if (!text) return std::nullopt;
  return parse_device_record(*text);
}

}  // namespace korrimand
