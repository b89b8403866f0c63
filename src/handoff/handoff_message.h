#pragma once
// The hand-off's messages: what a command line (or Studio) tells the running daemon. Both ends read
// and write them here, whatever carries them (platform/daemon_channel.h). As bytes, one message per
// connection, integers little-endian:
//
//   named request   u8 1, u32 name length, the name in UTF-8; no answer: delivered means posted
//   tagged payload  u8 2, u32 tag, u32 payload length, the payload; the daemon answers u8 1 once it
//                   has handled it
//
// A notice is a tagged payload with the tag "DECK" and the payload "source NUL text" in UTF-8.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"

namespace korrimand::handoff {

inline constexpr std::string_view sync_request = "KorrimandSyncNow";
inline constexpr std::string_view sync_all_request = "KorrimandSyncAllNow";
inline constexpr std::string_view flash_request = "KorrimandFlashNow";
/// The data folder's file that says which firmware file a flash request means (absent: the carried
/// image); written by the requester before it posts, read and deleted by the daemon.
inline constexpr std::string_view flash_request_file = "deck-flash.txt";
/// The most deck-flash.txt is read of: one path.
inline constexpr std::uint64_t flash_request_limit = 64 * 1024;
/// A second daemon start telling the first that it ran.
inline constexpr std::string_view second_instance_request = "KorrimandSecondInstance";
/// "DECK" read as a little-endian number: the tag of a notice.
inline constexpr std::uint32_t notice_tag = 0x4B434544;
/// The sender's limit for a tagged payload in all (connect, send, answer), so a hung daemon cannot
/// hang the command line.
inline constexpr std::chrono::milliseconds answer_limit{2000};

inline constexpr std::uint8_t kind_named_request = 1;
inline constexpr std::uint8_t kind_tagged_payload = 2;
inline constexpr std::uint8_t answer_handled = 1;
/// Refused; the daemon's log says why.
inline constexpr std::uint8_t answer_not_handled = 0;
/// The most messages the daemon holds taken but not yet handled; more wait in the channel, or are
/// refused where the channel must answer at once.
inline constexpr std::size_t max_waiting_messages = 32;
/// A longer message is refused: nothing the command line sends comes near it.
inline constexpr std::size_t max_message_size = 64 * 1024;
/// The longest payload (a notice's source, NUL and text) that fits a message after its 9-byte header;
/// a longer one is refused before it is sent.
inline constexpr std::size_t max_payload_size = max_message_size - 9;

struct NamedRequest {
  std::string name;
  bool operator==(const NamedRequest&) const = default;
};

struct TaggedPayload {
  std::uint32_t tag = 0;
  std::string payload;
  bool operator==(const TaggedPayload&) const = default;
};

using Message = std::variant<NamedRequest, TaggedPayload>;

/// True for the messages whose sender waits for `answer_handled`.
[[nodiscard]] bool wants_answer(const Message& message);

/// The message's bytes.
[[nodiscard]] std::vector<std::uint8_t> encode_message(const Message& message);

/// The message in `bytes` once they hold it whole; nothing while more is to come. Fails on an unknown
/// kind, a message over `max_message_size`, or bytes past the message's end.
[[nodiscard]] Result<std::optional<Message>> decode_message(std::span<const std::uint8_t> bytes);

/// Why the daemon does not take `message`: a request name it does not know, another tag than a
/// notice's, a notice without its NUL.
[[nodiscard]] Status check_known(const Message& message);

/// A notice to show on the strip.
struct Notice {
  std::string source;
  std::string text;
  bool operator==(const Notice&) const = default;
};

/// "source NUL text", the payload of a notice.
[[nodiscard]] std::string notice_payload(const Notice& notice);

/// A notice's payload read back; the text is everything after the first NUL.
[[nodiscard]] Result<Notice> parse_notice_payload(std::string_view payload);

}  // namespace korrimand::handoff
