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

/// What became of work offered to the daemon.
enum class HandOff {
  taken,      ///< a running daemon took it
  no_daemon,  ///< none runs: the caller may open the port itself
};

/// Offers a sync to the daemon, rewriting every face when `everything` is set. A daemon that runs but
/// did not take the request (it did not answer in time) is an error: the port is still its own.
[[nodiscard]] Result<HandOff> hand_sync(bool everything);

/// Offers a flash of `file`, or of the carried image without one, as `hand_sync` does. The request file
/// is written (or a stale one deleted) before the post, and deleted again when the post fails.
[[nodiscard]] Result<HandOff> hand_flash(const std::optional<std::filesystem::path>& file);

/// Asks the daemon to sync, rewriting every face when `everything` is set; fails when no daemon took
/// the request.
[[nodiscard]] Status request_sync(bool everything);

/// Asks the daemon to flash, as `hand_flash`; fails when no daemon took the request.
[[nodiscard]] Status request_flash(const std::optional<std::filesystem::path>& file);

/// Hands a notice to the daemon and waits until it is taken, within the hand-off's answer limit.
[[nodiscard]] Status send_notice(std::string_view source, std::string_view text);

}  // namespace korrimand
