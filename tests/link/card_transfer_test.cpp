/*
 * Tests write_file, which sends a file to the deck's card as an open frame carrying the path, data
 * frames, and a close frame with the file's CRC-32. A scripted fake port answers every write with
 * an ACK or a NAK. frames_written decodes what was sent so each case can check frame types,
 * lengths and error text.
 */
#include "link/card_transfer.h"

#include <gtest/gtest.h>

#include "link/fake_serial_port.h"

namespace korrimand::link {
namespace {

using test::Bytes;
using test::frame_bytes;
using test::make_fake_link;

// A card that acknowledges everything but the frame types in `refuse`.
void acknowledge_all_but(test::FakeSerialPort& port, std::vector<std::uint8_t> refuse = {}) {
  // Byte 2 of an encoded frame is its type. This is the same byte the fake port checks for
  // unplugged_at.
  port.responder = [refuse](const Bytes& written) -> std::vector<Bytes> {
    const bool refused = std::find(refuse.begin(), refuse.end(), written[2]) != refuse.end();
    return {frame_bytes(refused ? FrameType::nak : FrameType::ack)};
  };
}

std::vector<Frame> frames_written(const test::FakeSerialPort& port) {
  // Feeds each write whole, unlike the port's written_frames, which splits writes into pieces of
  // FrameDecoder::max_read.
  FrameDecoder decoder;
  std::vector<Frame> frames;
  for (const auto& write : port.writes) {
    decoder.feed(write);
    while (auto frame = decoder.next()) frames.push_back(*frame);
  }
  return frames;
}

TEST(CardTransferTest, OpensWritesInChunksAndClosesWithTheCrc) {
  auto fake = make_fake_link();
  acknowledge_all_but(*fake.port);
  Bytes data(200);
  for (std::size_t index = 0; index < data.size(); ++index) data[index] = static_cast<std::uint8_t>(index * 7);
  ASSERT_TRUE(write_file(fake.link, "/DECK/ICONS/0000.RAW", data));
  const auto frames = frames_written(*fake.port);
  // 200 bytes go out in chunks of at most 96: 96 + 96 + 8. These sit between the open (0x10) and
  // close (0x12) frames, five frames in all.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].type, 0x10);
  EXPECT_EQ(std::string(frames[0].payload().begin(), frames[0].payload().end()), "/DECK/ICONS/0000.RAW");
  EXPECT_EQ(frames[1].length, 96);
  EXPECT_EQ(frames[2].length, 96);
  EXPECT_EQ(frames[3].length, 8);
  EXPECT_EQ(frames[4].type, 0x12);
  EXPECT_EQ(frames[4].length, 4);
}

TEST(CardTransferTest, AnEmptyFileIsOpenThenCloseWithCrcZero) {
  auto fake = make_fake_link();
  acknowledge_all_but(*fake.port);
  ASSERT_TRUE(write_file(fake.link, "/DECK/EMPTY", {}));
  const auto frames = frames_written(*fake.port);
  // With no data there are no data frames, but the close frame still carries four zero bytes.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].type, 0x12);
  EXPECT_EQ(Bytes(frames[1].payload().begin(), frames[1].payload().end()), (Bytes{0, 0, 0, 0}));
}

TEST(CardTransferTest, KnownCrcOfTheWholeFile) {
  auto fake = make_fake_link();
  acknowledge_all_but(*fake.port);
  const std::string text = "123456789";
  ASSERT_TRUE(write_file(fake.link, "/X", Bytes(text.begin(), text.end())));
  const auto frames = frames_written(*fake.port);
  // The close payload is 0xCBF43926, the CRC of "123456789", sent in little-endian byte order.
  EXPECT_EQ(Bytes(frames.back().payload().begin(), frames.back().payload().end()), (Bytes{0x26, 0x39, 0xF4, 0xCB}));
}

enum class Fault { nak, unplugged };

struct FailureCase {
  std::uint8_t step;  // the frame type that fails
  Fault fault;
  std::string message;
};

// Every failure names the step and the card path, except a failed OPEN send, which is the port's
// own message.
TEST(CardTransferTest, FailuresNameThePathAndTheStep) {
  // A NAK is wrapped with the step and the path. An unplugged open passes on the port's error
  // unchanged, while later steps add a prefix to it.
  const FailureCase cases[] = {
      {0x10, Fault::nak, "opening /DECK/CONFIG.BIN on device: device replied NAK"},
      {0x11, Fault::nak, "writing /DECK/CONFIG.BIN: device replied NAK"},
      {0x12, Fault::nak, "closing /DECK/CONFIG.BIN (CRC mismatch?): device replied NAK"},
      {0x10, Fault::unplugged, "writing /dev/fake0: Input/output error"},
      {0x11, Fault::unplugged, "writing /DECK/CONFIG.BIN: writing /dev/fake0: Input/output error"},
      {0x12, Fault::unplugged, "closing /DECK/CONFIG.BIN (CRC mismatch?): writing /dev/fake0: Input/output error"},
  };
  for (const auto& [step, fault, message] : cases) {
    auto fake = make_fake_link();
    if (fault == Fault::nak) {
      acknowledge_all_but(*fake.port, {step});
    } else {
      acknowledge_all_but(*fake.port);
      fake.port->unplugged_at = step;
    }
    const auto written = write_file(fake.link, "/DECK/CONFIG.BIN", Bytes(10, 1));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().render(), message);
  }
}

TEST(CardTransferTest, PathsLongerThan25BytesAreRefusedBeforeSending) {
  auto fake = make_fake_link();
  acknowledge_all_but(*fake.port);
  // 25 bytes is the longest path accepted. One byte more is refused before any byte reaches the
  // port.
  const std::string longest(25, 'p');
  EXPECT_TRUE(write_file(fake.link, longest, {}));
  fake.port->writes.clear();
  const std::string too_long(26, 'p');
  const auto written = write_file(fake.link, too_long, {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().render(), "device path " + too_long + " is too long (max 25 chars)");
  EXPECT_TRUE(fake.port->writes.empty());
}

}  // namespace
}  // namespace korrimand::link
