#pragma once
// The keyboard self-test: the deck presses the left Control key through its own USB keyboard, and
// the PC watches for it.

#include <chrono>

#include "base/error.h"
#include "link/link.h"

namespace korrimand {

inline constexpr std::chrono::milliseconds hid_watch_period{10};
inline constexpr std::chrono::milliseconds hid_watch_time{1500};
inline constexpr std::chrono::milliseconds hid_ack_time{1500};

/// Sends HID TEST and watches the left Control key for up to 1.5 s; true when it went down. The error
/// is a HID TEST that could not be sent, or a keyboard that cannot be watched here.
[[nodiscard]] Result<bool> hid_test(link::Link& deck);

}  // namespace korrimand
