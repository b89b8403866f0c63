/*
 * Exercises the link layer over FakeSerialPort. send() writes one whole frame per call. wait_for()
 * reads until the wanted type arrives and queues frames that come out of turn, and poll() returns
 * that queue plus whatever a fresh read brings. The queue holds at most 64 frames and survives a
 * failed read. blit() turns a rectangle of two-byte pixels into BLIT frames sent in a single
 * write, which the last test decodes back to check where every pixel lands.
 */
#include "link/link.h"

#include <gtest/gtest.h>

#include "link/fake_serial_port.h"

namespace korrimand::link {
namespace {

using test::Bytes;
using test::frame_bytes;
using test::make_fake_link;

constexpr auto short_wait = std::chrono::milliseconds(100);

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(LinkTest, SendsWholeFrames) {
  auto fake = make_fake_link();
  // A frame with no payload still carries six bytes, and each send comes out as exactly one write.
  ASSERT_TRUE(send(fake.link, FrameType::reload));
  const Bytes hello_version{3};
  ASSERT_TRUE(send(fake.link, FrameType::hello, hello_version));
  EXPECT_EQ(fake.port->writes[0], (Bytes{0xAB, 0xCD, 0x20, 0x00, 0x00, 0x43}));
  EXPECT_EQ(fake.port->writes[1], (Bytes{0xAB, 0xCD, 0x01, 0x01, 0x00, 0x03, 0x74}));
}

// Each entry of reads is handed out by one port read; the empty entry in the split case is a read
// that brings nothing.
struct WaitCase {
  const char* name;
  std::vector<Bytes> reads;
};

TEST(LinkTest, WaitFindsTheAnswerPastNoiseAndSplits) {
  const Bytes ack = frame_bytes(FrameType::ack);
  // A length of 97 is one past the payload limit, so this header must be passed over and not
  // waited on.
  Bytes oversized = {0xAB, 0xCD, 0x83, 97, 0x00};
  Bytes bad_crc = ack;
  bad_crc.back() ^= 0xFF;
  const WaitCase cases[] = {
      {"garbage first", {concat({{0x00, 0xAB, 0x17, 0xCD}, ack})}},
      {"split across reads", {Bytes(ack.begin(), ack.begin() + 3), {}, Bytes(ack.begin() + 3, ack.end())}},
      {"length 97", {concat({oversized, ack})}},
      {"bad CRC", {concat({bad_crc, ack})}},
  };
  for (const auto& [name, reads] : cases) {
    auto fake = make_fake_link();
    fake.port->reads.assign(reads.begin(), reads.end());
    // In every case the wait has to get past the noise and still find the ack within 500 ms.
    const auto answer = wait_for(fake.link, FrameType::ack, std::chrono::milliseconds(500));
    EXPECT_TRUE(answer) << name << ": " << answer.error().render();
  }
}

TEST(LinkTest, TimesOutNamingTheFrame) {
  auto fake = make_fake_link();
  // Two junk bytes and no frame at all; the error names the awaited type in hex.
  fake.port->reads.push_back({0x01, 0x02});
  const auto answer = wait_for(fake.link, FrameType::hello_ack, short_wait);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().render(), "timed out waiting for frame 0x81");
}

TEST(LinkTest, NakFailsAWaitForAck) {
  auto fake = make_fake_link();
  // A NAK ends a wait for ACK with its own error instead of the timeout message.
  fake.port->reads.push_back(frame_bytes(FrameType::nak));
  const auto answer = wait_for(fake.link, FrameType::ack, short_wait);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().render(), "device replied NAK");
}

TEST(LinkTest, FramesOutOfTurnWaitForTheNextPoll) {
  auto fake = make_fake_link();
  const Bytes press = frame_bytes(FrameType::press, {0, 3, 0, 7});
  // The press read along with the ack goes to the queue, and poll() returns it ahead of the
  // SHOWING frame it reads itself.
  fake.port->reads.push_back(concat({press, frame_bytes(FrameType::ack)}));
  ASSERT_TRUE(wait_for(fake.link, FrameType::ack, short_wait));
  fake.port->reads.push_back(frame_bytes(FrameType::showing, {0, 1}));
  const auto frames = poll(fake.link);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_EQ((*frames)[0].type, 0x82);
  EXPECT_EQ(Bytes((*frames)[0].payload().begin(), (*frames)[0].payload().end()), (Bytes{0, 3, 0, 7}));
  EXPECT_EQ((*frames)[1].type, 0x85);
}

TEST(LinkTest, AFailedPollKeepsTheQueuedFrames) {
  auto fake = make_fake_link();
  fake.port->reads.push_back(concat({frame_bytes(FrameType::press, {0, 3, 0, 7}), frame_bytes(FrameType::ack)}));
  ASSERT_TRUE(wait_for(fake.link, FrameType::ack, short_wait));
  // failing_reads = 1 makes the next read fail, and the error carries the port's path and the OS
  // words. The queued press is still there for the following poll.
  fake.port->failing_reads = 1;
  const auto failed = poll(fake.link);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().render(), "reading /dev/fake0: Input/output error");
  const auto frames = poll(fake.link);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ((*frames)[0].type, 0x82);
}

TEST(LinkTest, TheQueueHoldsSixtyFourFrames) {
  auto fake = make_fake_link();
  // 65 presses and then the ack: the queue keeps the first 64, indexes 0 to 63, and the 65th is
  // lost, as back()'s index of 63 shows. The longer wait leaves time for 66 reads.
  for (int index = 0; index < 65; ++index) {
    fake.port->reads.push_back(frame_bytes(FrameType::press, {0, static_cast<std::uint8_t>(index), 0, 0}));
  }
  fake.port->reads.push_back(frame_bytes(FrameType::ack));
  ASSERT_TRUE(wait_for(fake.link, FrameType::ack, std::chrono::milliseconds(1000)));
  const auto frames = poll(fake.link);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 64u);
  EXPECT_EQ(frames->back().payload()[1], 63);
}

struct BlitCase {
  int width;
  int height;
  std::size_t frames;
};

TEST(LinkTest, BlitSendsStripsOfAtMost45PixelsInOneWrite) {
  // Rows are cut into strips of at most 45 pixels. So 44x44 gives 44 frames, 46x2 gives 45 + 1 per
  // row for 4, and 90x1 gives 2.
  const BlitCase cases[] = {{44, 44, 44}, {21, 21, 21}, {46, 2, 4}, {90, 1, 2}, {1, 1, 1}};
  for (const auto& [width, height, frame_count] : cases) {
    auto fake = make_fake_link();
    Bytes raw(static_cast<std::size_t>(width * height * 2));
    // Each byte holds its index mod 256, so a strip copied from the wrong place shows up as a
    // mismatch.
    for (std::size_t index = 0; index < raw.size(); ++index) raw[index] = static_cast<std::uint8_t>(index);
    ASSERT_TRUE(blit(fake.link, 274, 194, width, height, raw));
    ASSERT_EQ(fake.port->writes.size(), 1u);
    FrameDecoder decoder;
    std::vector<Frame> frames;
    const auto& burst = fake.port->writes[0];
    // Feeding max_read bytes at a time and draining after each keeps the decoder's buffer small.
    // The 44x44 burst is 44 frames of 5 + 88 + 6 = 99 bytes, 4356 in all, which is past the 4096
    // bytes the decoder keeps.
    for (std::size_t at = 0; at < burst.size(); at += FrameDecoder::max_read) {
      decoder.feed(std::span(burst).subspan(at, std::min(FrameDecoder::max_read, burst.size() - at)));
      while (auto frame = decoder.next()) frames.push_back(*frame);
    }
    ASSERT_EQ(frames.size(), frame_count) << width << "x" << height;
    // blit() set the port timeout twice, first to 2000 ms and then to 50 ms.
    EXPECT_EQ(fake.port->timeouts_ms, (std::vector<long>{2000, 50}));
    // Every pixel lands where it belongs.
    for (const auto& frame : frames) {
      const auto payload = frame.payload();
      // The payload holds x and y as two bytes each, low byte first, then a one-byte pixel count
      // and two bytes per pixel.
      const int x = payload[0] | payload[1] << 8;
      const int y = payload[2] | payload[3] << 8;
      const int count = payload[4];
      ASSERT_EQ(payload.size(), static_cast<std::size_t>(5 + 2 * count));
      // Maps the strip's panel position back to its byte offset in raw. For width 46, the second
      // strip of the first row, at x = 319 and y = 194, starts at (0 * 46 + 45) * 2 = 90.
      const auto at = static_cast<std::size_t>(((y - 194) * width + (x - 274)) * 2);
      EXPECT_TRUE(std::equal(payload.begin() + 5, payload.end(), raw.begin() + static_cast<std::ptrdiff_t>(at)));
    }
  }
}

}  // namespace
}  // namespace korrimand::link
