#pragma once
// The command line's requests to a running daemon: sync and flash (with the flash request file), and
// notices for the strip. The messages and their limit are handoff/handoff_message.h; the channel that
// carries them is platform/daemon_channel.h.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace korrimand {


/// True when a daemon is running for this user right now; false too when the channel cannot be
/// looked at, since then no request could reach one either.
[[nodiscard]] bool daemon_running();

/// Asks the daemon to sync, rewriting every face when `everything` is set; fails when no daemon took
/// the request.
[[nodiscard]] Status request_sync(bool everything);

/// Asks the daemon to flash `file`, or the carried image without one. The request file is written
/// (or a stale one deleted) before the post, and deleted again when the post fails.
[[nodiscard]] Status request_flash(const std::optional<std::filesystem::path>& file);

/// Hands a notice to the daemon and waits until it is taken, within the hand-off's answer limit.
[[nodiscard]] Status send_notice(std::string_view source, std::string_view text);

}  // namespace korrimand
