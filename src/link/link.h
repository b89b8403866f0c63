#pragma once
// One open connection to the deck: the port, the receive buffer and the frames that arrived while
// the link waited for another. Sending, polling, waiting for an answer, and BLIT bursts.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "link/frame.h"
#include "platform/serial.h"

namespace korrimand::link {

/// What the deck reported in its HELLO_ACK.
struct DeviceInfo {
  std::uint8_t protocol = 0;
  std::uint16_t panel_id = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t free_ram = 0;
  std::uint8_t firmware_major = 0;
  std::uint8_t firmware_minor = 0;
  std::uint8_t firmware_patch = 0;
  std::uint32_t unit_id = no_unit_id;
  bool operator==(const DeviceInfo&) const = default;
};

/// Frames that arrived out of turn wait here, at most this many.
inline constexpr std::size_t max_pending_frames = 64;

/// How long each answer may take.
namespace answer_time {
inline constexpr std::chrono::milliseconds hello_ack{1500};
inline constexpr std::chrono::milliseconds ack_after_open{3000};
inline constexpr std::chrono::milliseconds ack_after_write{3000};
inline constexpr std::chrono::milliseconds ack_after_close{5000};
inline constexpr std::chrono::milliseconds ack_after_delete{2000};
inline constexpr std::chrono::milliseconds showing_at_start{2500};
inline constexpr std::chrono::milliseconds showing_at_end{5000};
inline constexpr std::chrono::milliseconds raw_touch{2000};
}  // namespace answer_time

/// The read timeout of every open port; BLIT bursts lengthen the write timeout for their write.
inline constexpr std::chrono::milliseconds read_timeout{50};
inline constexpr std::chrono::milliseconds blit_write_timeout{2000};

/// One open connection, owned by one thread at a time; the port closes when the link is dropped.
struct Link {
  std::unique_ptr<platform::SerialPort> port;
  FrameDecoder decoder{};
  std::deque<Frame> pending{};
  std::optional<DeviceInfo> device{};
};

/// A link over an open port, with nothing received yet.
[[nodiscard]] Link make_link(std::unique_ptr<platform::SerialPort> port);

/// Builds the frame and writes it in one write, then flushes.
[[nodiscard]] Status send(Link& link, FrameType type, std::span<const std::uint8_t> payload = {});

/// Every queued frame, then every frame completed by one read of the port, in arrival order.
[[nodiscard]] Result<std::vector<Frame>> poll(Link& link);

/// Reads until a frame of `type` arrives and returns its payload; other frames wait in the queue.
/// A NAK while waiting for an ACK fails with "device replied NAK".
[[nodiscard]] Result<std::vector<std::uint8_t>> wait_for(Link& link, FrameType type, std::chrono::milliseconds timeout);

/// Throws away the queue and every frame that can be read right away, without waiting for more.
/// Errors are ignored.
void discard_pending(Link& link);

/// Sends a width x height RAW image to screen position (x, y) as one burst of BLIT frames.
[[nodiscard]] Status blit(Link& link, int x, int y, int width, int height, std::span<const std::uint8_t> raw);

}  // namespace korrimand::link
