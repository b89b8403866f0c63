/*
 * Sends HELLO, waits for HELLO_ACK, reads its fixed 16-byte layout into DeviceInfo and checks the
 * deck's protocol against this build's. hello first empties the queue and the frames that have
 * already arrived, so a stale HELLO_ACK cannot be taken as the answer. It stores the parsed info
 * on the link before the version check, so a refused deck is still described there. On a mismatch,
 * protocol_advice words the remedy by which side is older and whether this build carries a
 * firmware image.
 */
#include "link/handshake.h"

#include <array>

#include "base/little_endian.h"
#include "firmware/carried_firmware.h"
#include "platform/system.h"

namespace korrimand::link {
namespace {

// Both remedies that reflash name the carried image; a build that carries none points elsewhere.
std::string protocol_advice(std::uint8_t deck_protocol) {
  // Two things pick the wording: whether the deck's protocol is below this build's, and whether an
  // image is carried. hello calls this only on a mismatch, so a protocol that is not lower is
  // higher, meaning this build is the older side.
  const bool carries_image = carried_firmware().has_value();
  const auto command = platform::command_name();
  if (deck_protocol < protocol_version) {
    if (!carries_image) {
      return fmt::format("The deck is behind: this build carries no firmware image - flash a newer one from its .hex "
                         "file with `{} flash firmware.hex`, then sync again.",
                         command);
    }
    return fmt::format("The deck is behind: flash it with `{} flash --force`, or in Studio use device \xE2\x96\xB8 "
                       "Update firmware, then sync again.",
                       command);
  }
  if (!carries_image) return "This build is behind: install the Korrimand that came with that firmware.";
  return fmt::format("This build is behind: install the Korrimand that came with that firmware, or reflash the deck "
                     "down to this one with `{} flash --force`.",
                     command);
}

}  // namespace

std::optional<DeviceInfo> parse_device_info(std::span<const std::uint8_t> payload) {
  // Longer payloads are accepted and the bytes past 16 are ignored; the offsets follow the
  // HELLO_ACK layout, so unit_id comes from bytes 12 to 15.
  if (payload.size() < hello_ack_size) return std::nullopt;
  DeviceInfo device;
  device.protocol = payload[0];
  device.panel_id = u16_at(payload, 1);
  device.width = u16_at(payload, 3);
  device.height = u16_at(payload, 5);
  device.free_ram = u16_at(payload, 7);
  device.firmware_major = payload[9];
  device.firmware_minor = payload[10];
  device.firmware_patch = payload[11];
  device.unit_id = u32_at(payload, 12);
  return device;
}

Version firmware_version(const DeviceInfo& device) {
  return Version{device.firmware_major, device.firmware_minor, device.firmware_patch};
}

std::string firmware_text(const DeviceInfo& device) { return format_version(firmware_version(device)); }

Result<DeviceInfo> hello(Link& link) {
  // Without this, a HELLO_ACK left over from an earlier greeting would satisfy wait_for at once.
  discard_pending(link);
  const std::array<std::uint8_t, 1> version{protocol_version};
  if (auto sent = send(link, FrameType::hello, version); !sent) return std::unexpected(sent.error());
  auto payload = wait_for(link, FrameType::hello_ack, answer_time::hello_ack);
  if (!payload) return std::unexpected(payload.error());
  const auto device = parse_device_info(*payload);
  if (!device) {
    return fail("HELLO_ACK too short: {} bytes - flash this deck (`deck flash --force`)", payload->size());
  }
  // Kept before the version check so that callers can still report what a refused deck said about
  // itself.
  link.device = device;
  if (device->protocol != protocol_version) {
    return fail("device speaks protocol v{}, this build speaks v{}. {}", device->protocol, protocol_version,
                protocol_advice(device->protocol));
  }
  return *device;
}

}  // namespace korrimand::link
