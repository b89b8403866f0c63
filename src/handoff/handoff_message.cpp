/*
 * Converts hand-off messages to and from bytes and checks them. decode_message first asks
 * message_size whether the header is in and how long the whole message is. Until every byte has
 * arrived it returns nothing. encode_message writes the same layout. check_known and the notice
 * helpers work above the byte layout, checking names, tags and a notice's NUL.
 */
#include "handoff/handoff_message.h"

#include "base/little_endian.h"

namespace korrimand::handoff {
namespace {

// One kind byte plus a u32 length; the tagged header adds a u32 tag before its length.
constexpr std::size_t named_header_size = 5;   // kind, name length
constexpr std::size_t tagged_header_size = 9;  // kind, tag, payload length

void append_text(std::vector<std::uint8_t>& bytes, std::string_view text) {
  append_u32(bytes, static_cast<std::uint32_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
}

std::string text_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes.data()) + offset, size};
}

// The whole message's size once its header is in; nothing before.
Result<std::optional<std::size_t>> message_size(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::optional<std::size_t>{};
  std::size_t header = 0;
  if (bytes[0] == kind_named_request) header = named_header_size;
  else if (bytes[0] == kind_tagged_payload) header = tagged_header_size;
  else return fail("unknown hand-off message kind {}", bytes[0]);
  if (bytes.size() < header) return std::optional<std::size_t>{};
  // The length field is the last four bytes of either header (offset 1 or 5), so one read serves
  // both kinds; a tagged payload of 10 bytes makes 9 + 10 = 19.
  const std::size_t size = header + u32_at(bytes, header - 4);
  if (size > max_message_size) return fail("hand-off message of {} bytes is too long", size);
  return std::optional<std::size_t>(size);
}

}  // namespace

bool wants_answer(const Message& message) { return std::holds_alternative<TaggedPayload>(message); }

std::vector<std::uint8_t> encode_message(const Message& message) {
  std::vector<std::uint8_t> bytes;
  if (const auto* request = std::get_if<NamedRequest>(&message)) {
    bytes.push_back(kind_named_request);
    append_text(bytes, request->name);
    return bytes;
  }
  const auto& tagged = std::get<TaggedPayload>(message);
  bytes.push_back(kind_tagged_payload);
  append_u32(bytes, tagged.tag);
  append_text(bytes, tagged.payload);
  return bytes;
}

Result<std::optional<Message>> decode_message(std::span<const std::uint8_t> bytes) {
  auto size = message_size(bytes);
  if (!size) return std::unexpected(size.error());
  // No header yet, or fewer bytes than the size: the caller reads more and calls again with all
  // bytes so far.
  if (!*size || bytes.size() < **size) return std::optional<Message>{};
  if (bytes.size() > **size) return fail("{} bytes past the end of a hand-off message", bytes.size() - **size);
  if (bytes[0] == kind_named_request) {
    return std::optional<Message>(NamedRequest{text_at(bytes, named_header_size, **size - named_header_size)});
  }
  return std::optional<Message>(
      TaggedPayload{u32_at(bytes, 1), text_at(bytes, tagged_header_size, **size - tagged_header_size)});
}

Status check_known(const Message& message) {
  if (const auto* named = std::get_if<NamedRequest>(&message)) {
    for (const auto known : {sync_request, sync_all_request, flash_request, second_instance_request}) {
      if (named->name == known) return {};
    }
    return fail("unknown hand-off request {}", named->name);
  }
  const auto& tagged = std::get<TaggedPayload>(message);
  if (tagged.tag != notice_tag) return fail("unknown hand-off tag 0x{:08X}", tagged.tag);
  // A notice is accepted only when its payload splits at a NUL.
  if (auto notice = parse_notice_payload(tagged.payload); !notice) return std::unexpected(notice.error());
  return {};
}

std::string notice_payload(const Notice& notice) {
  std::string payload(notice.source);
  payload.push_back('\0');
  payload.append(notice.text);
  return payload;
}

Result<Notice> parse_notice_payload(std::string_view payload) {
  // The first NUL ends the source, so any later NUL stays part of the text.
  const auto end = payload.find('\0');
  if (end == std::string_view::npos) return fail("a notice needs a NUL between its source and its text");
  return Notice{std::string(payload.substr(0, end)), std::string(payload.substr(end + 1))};
}

}  // namespace korrimand::handoff
