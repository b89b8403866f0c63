#pragma once
// The calendar feed: its address in deck-calendar.txt and its fetch with curl. The address is a
// secret link (it opens the user's calendar to whoever holds it): nothing here writes it anywhere;
// errors name at most its host.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace korrimand::calendar {

/// The file in the data folder that holds the address.
inline constexpr std::string_view address_file_name = "deck-calendar.txt";
/// The most the address file is read of: one address, and a longer file is unreadable.
inline constexpr std::uint64_t address_file_limit = 64 * 1024;

/// A body larger than this is refused rather than read.
inline constexpr std::size_t most_feed_bytes = 64 * 1024 * 1024;

/// The address in the file's text: its first line that is neither empty nor a "#" comment, trimmed,
/// with "webcal://" read as "https://"; nothing without such a line, and an error (that does not
/// hold the address) when it is not an https address.
[[nodiscard]] Result<std::optional<std::string>> calendar_address(std::string_view file_text);

/// The address in deck-calendar.txt, made readable by the user alone first; nothing without the
/// file or an address in it, and the error of `calendar_address`.
[[nodiscard]] Result<std::optional<std::string>> read_calendar_address(const std::filesystem::path& data_folder);

/// The web-request program's arguments for fetching the feed: https only, redirects too, so a
/// redirect cannot bring the feed (or the address's secret) over plain http.
[[nodiscard]] std::vector<std::string> fetch_arguments(std::string_view program, std::string_view address);

/// The feed's body. Fails when curl cannot be started or reports an error, and when what came back
/// is not a calendar.
[[nodiscard]] Result<std::string> fetch_calendar(std::string_view address);

}  // namespace korrimand::calendar
