#pragma once
// The command line's side of the hand-off to a running daemon: named requests that the daemon
// serves later, the flash request file, and notices that the daemon shows on the strip.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace korrimand {

inline constexpr std::string_view sync_request = "KorrimandSyncNow";
inline constexpr std::string_view sync_all_request = "KorrimandSyncAllNow";
inline constexpr std::string_view flash_request = "KorrimandFlashNow";
/// "DECK" read as a little-endian number: the tag of a notice.
inline constexpr std::uint32_t notice_tag = 0x4B434544;
inline constexpr std::string_view flash_request_file = "deck-flash.txt";

/// True when a daemon is running for this user right now.
[[nodiscard]] bool daemon_running();

/// Hands the named request to the daemon; true when it was delivered.
[[nodiscard]] bool post_request(std::string_view name);

/// Asks the daemon to sync, rewriting every face when `everything` is set.
[[nodiscard]] bool request_sync(bool everything);

/// Asks the daemon to flash `file`, or the carried image without one. The request file is written
/// (or a stale one deleted) before the post, and deleted again when the post fails.
[[nodiscard]] bool request_flash(const std::optional<std::filesystem::path>& file);

/// "source NUL text", the payload of a notice.
[[nodiscard]] std::string notice_payload(std::string_view source, std::string_view text);

/// Hands a notice to the daemon and waits at most 2000 ms for it to be taken.
[[nodiscard]] Status send_notice(std::string_view source, std::string_view text);

}  // namespace korrimand
