/*
 * Drives hello() over a link whose serial port answers writes through a responder: hello() sends
 * one HELLO frame, reads the HELLO_ACK, parses it with parse_device_info and records the result in
 * link.device. The tests cover the parsed fields and the refusals for short answers and protocol
 * mismatches, including whether the device stays recorded. They also check that stale reads and
 * queued frames are dropped before greeting, and that a plain greeting does no read that times
 * out.
 */
#include "link/handshake.h"

#include <gtest/gtest.h>

#include "link/fake_serial_port.h"
#include "platform/system.h"

namespace korrimand::link {
namespace {

using test::Bytes;
using test::frame_bytes;
using test::make_fake_link;

// The first byte is the protocol version. resize pads with 0xEE past 16 bytes or cuts the tail
// below that, which is how the short-answer case gets 15 bytes.
Bytes hello_ack(std::uint8_t protocol, std::size_t size = 16) {
  Bytes payload = {protocol, 0x41, 0x93, 0x40, 0x01, 0xF0, 0x00, 0x00, 0x0A, 0, 2, 1, 0x78, 0x56, 0x34, 0x12};
  payload.resize(size, 0xEE);
  return payload;
}

// A deck that answers every HELLO with the given HELLO_ACK payload.
void answer_hello_with(test::FakeSerialPort& port, Bytes payload) {
  // The responder sees each written frame. Byte 2 is the frame type and 0x01 is HELLO, so only a
  // HELLO gets an answer.
  port.responder = [payload](const Bytes& written) -> std::vector<Bytes> {
    if (written.size() > 2 && written[2] == 0x01) return {frame_bytes(FrameType::hello_ack, payload)};
    return {};
  };
}

TEST(HandshakeTest, ReadsTheDeviceInfo) {
  auto fake = make_fake_link();
  // A 20-byte answer is accepted. Multi-byte fields are read low byte first, so payload bytes
  // 0x41, 0x93 come back as panel_id 0x9341.
  answer_hello_with(*fake.port, hello_ack(3, 20));
  const auto device = hello(fake.link);
  ASSERT_TRUE(device) << device.error().render();
  EXPECT_EQ(device->panel_id, 0x9341);
  EXPECT_EQ(device->width, 320);
  EXPECT_EQ(device->height, 240);
  EXPECT_EQ(device->free_ram, 2560);
  EXPECT_EQ(firmware_text(*device), "0.2.1");
  EXPECT_EQ(device->unit_id, 0x12345678u);
  EXPECT_EQ(fake.link.device, device);
}

// device_kept says whether link.device is still set after the refusal: a version mismatch parses
// the info and keeps it, while a short answer does not.
struct RefusalCase {
  Bytes payload;
  std::string message;
  bool device_kept;
};

TEST(HandshakeTest, RefusesShortAnswersAndOtherProtocols) {
  const RefusalCase cases[] = {
      {hello_ack(3, 15), "HELLO_ACK too short: 15 bytes - flash this deck (`deck flash --force`)", false},
      // Each build names itself as its user types it.
      {hello_ack(2),
       fmt::format("device speaks protocol v2, this build speaks v3. The deck is behind: flash it with `{} flash "
                   "--force`, or in Studio use device \xE2\x96\xB8 Update firmware, then sync again.",
                   platform::command_name()),
       true},
      {hello_ack(4),
       fmt::format("device speaks protocol v4, this build speaks v3. This build is behind: install the Korrimand that "
                   "came with that firmware, or reflash the deck down to this one with `{} flash --force`.",
                   platform::command_name()),
       true},
  };
  for (const auto& [payload, message, device_kept] : cases) {
    // Each case gets a fresh link, so one case's recorded device cannot carry over to the next.
    auto fake = make_fake_link();
    answer_hello_with(*fake.port, payload);
    const auto device = hello(fake.link);
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error().render(), message);
    EXPECT_EQ(fake.link.device.has_value(), device_kept) << message;
  }
}

// Thirty PRESS frames wait to be read and one SHOWING frame already sits in link.pending. After
// hello() succeeds, poll() finds neither, so both the unread bytes and the queue were emptied.
TEST(HandshakeTest, StaleFramesAreThrownAwayFirst) {
  auto fake = make_fake_link();
  // More stale presses than one read takes (30 x 9 bytes), so the discard must read until dry.
  Bytes presses;
  for (int press = 0; press < 30; ++press) {
    const Bytes one = frame_bytes(FrameType::press, {0, 1, 0, 2});
    presses.insert(presses.end(), one.begin(), one.end());
  }
  fake.port->reads.push_back(presses);
  Frame queued;
  queued.type = static_cast<std::uint8_t>(FrameType::showing);
  fake.link.pending.push_back(queued);
  answer_hello_with(*fake.port, hello_ack(3));
  ASSERT_TRUE(hello(fake.link));
  const auto frames = poll(fake.link);
  ASSERT_TRUE(frames);
  EXPECT_TRUE(frames->empty());
}

// Throwing away what is pending takes only what has arrived: a read that waited out the timeout
// there would hold up every greeting, every discovery probe and every sync by 50 ms.
TEST(HandshakeTest, GreetsWithoutWaitingOutTheReadTimeout) {
  auto fake = make_fake_link();
  answer_hello_with(*fake.port, hello_ack(3));
  ASSERT_TRUE(hello(fake.link));
  // Exactly one write, the HELLO with payload {3}, shows the discard step wrote nothing.
  EXPECT_EQ(fake.port->timed_out_reads, 0);
  ASSERT_EQ(fake.port->writes.size(), 1u);
  EXPECT_EQ(fake.port->writes[0], (Bytes{0xAB, 0xCD, 0x01, 0x01, 0x00, 0x03, 0x74}));
}

TEST(HandshakeTest, NoUnitIdIsAllOnes) {
  Bytes payload = hello_ack(3);
  // Offsets 12 to 15 hold the unit id, which ReadsTheDeviceInfo reads as 0x12345678; all 0xFF
  // there gives no_unit_id.
  std::fill(payload.begin() + 12, payload.end(), 0xFF);
  EXPECT_EQ(parse_device_info(payload)->unit_id, no_unit_id);
}

}  // namespace
}  // namespace korrimand::link
