#pragma once
// The strip's status frame: the readings of the bar, the time, the pinned mark, the date and the
// title of the window in front, as the deck draws them under its pictures.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "daemon/state.h"
#include "platform/system.h"
#include "profile/settings.h"
#include "render/strip.h"

namespace korrimand::daemon {

/// The STRIP payload: the bar's four readings (all "--" until readings are measured), the local
/// hour and minute, the pinned flag, the date text and the title cut to fit.
[[nodiscard]] std::vector<std::uint8_t> status_frame(const StatusBar& bar, const std::optional<ReadingValues>& readings,
                                                     const platform::LocalTime& now, bool pinned,
                                                     std::string_view title);

/// Builds the status frame of now, remembers it as the last one built and sends it.
[[nodiscard]] Status send_fresh_status(DaemonState& state);

}  // namespace korrimand::daemon
