#pragma once
// deck-device.txt in the data folder: the running daemon's record of the deck it met, read by the
// flash verb and Studio. Two lines, separated by one line feed, with none at the end:
//
//   line 1: the deck's firmware version, "{}.{}.{}"
//   line 2: present only when that deck cannot be used: the failure, with its chain of causes
//
// The file exists while a deck is connected (line 1 alone) or while the last attempt met a deck that
// cannot be used (both lines); the daemon deletes it otherwise.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/version.h"

namespace korrimand {

inline constexpr std::string_view device_record_file = "deck-device.txt";

struct DeviceRecord {
  std::optional<Version> firmware;  ///< nothing when line 1 is not a version
  std::string unusable_because;     ///< line 2, trimmed; empty when the deck can be used

  bool operator==(const DeviceRecord&) const = default;
};

/// The file's text for a record: the version, then the failure on a line of its own when there is one.
[[nodiscard]] std::string format_device_record(const Version& firmware, std::string_view unusable_because = {});

/// The record a file's text holds.
[[nodiscard]] DeviceRecord parse_device_record(std::string_view text);

/// Writes the record for the deck met (and why it cannot be used, when it cannot), whole.
[[nodiscard]] Status write_device_record(const std::filesystem::path& data_folder, const Version& firmware,
                                         std::string_view unusable_because = {});

/// Deletes the record: no deck is known. A missing file is fine.
void remove_device_record(const std::filesystem::path& data_folder);

/// The record in the data folder; nothing when there is no readable file (no deck is known).
[[nodiscard]] std::optional<DeviceRecord> read_device_record(const std::filesystem::path& data_folder);

}  // namespace korrimand
