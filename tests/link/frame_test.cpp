/*
 * Checks the frame codec: encode_frame wraps a type and payload in two start bytes, the type, a
 * two-byte length, the payload and a trailing CRC byte, and FrameDecoder takes bytes through
 * feed() and hands out whole frames from next(). The decoding table feeds each case's reads in
 * turn and drains after each one. It then compares the frames, the bytes still buffered and the
 * skip, bad-CRC and oversize counters. A separate test covers the cap on how much the decoder
 * keeps.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/crc.h"

namespace korrimand::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

// If encoding is refused, this records a failure but still returns empty bytes, so the static
// frames and the table below can be built either way.
Bytes frame_bytes(std::uint8_t type, const Bytes& payload) {
  auto bytes = encode_frame(type, payload);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(Bytes{});
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Received {
  std::uint8_t type;
  Bytes payload;
  bool operator==(const Received&) const = default;
};

// Calls next() until it yields nothing, copying each payload into an owned vector so frames
// compare by value with the defaulted ==.
std::vector<Received> drain(FrameDecoder& decoder) {
  std::vector<Received> frames;
  while (auto frame = decoder.next()) {
    frames.push_back({frame->type, Bytes(frame->payload().begin(), frame->payload().end())});
  }
  return frames;
}

TEST(FrameEncoding, KnownFrames) {
  // Even an empty payload gets six bytes of framing; with one payload byte the length field reads
  // 01 00, low byte first.
  EXPECT_EQ(frame_bytes(0x20, {}), (Bytes{0xAB, 0xCD, 0x20, 0x00, 0x00, 0x43}));
  EXPECT_EQ(frame_bytes(0x01, {0x03}), (Bytes{0xAB, 0xCD, 0x01, 0x01, 0x00, 0x03, 0x74}));
}

TEST(FrameEncoding, PayloadLimit) {
  // 96 bytes is the largest payload: 96 plus the six framing bytes gives 102.
  EXPECT_EQ(frame_bytes(0x11, Bytes(96, 0x55)).size(), 102u);
  auto too_long = encode_frame(0x11, Bytes(97, 0x55));
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error().render(), "frame payload of 97 bytes is over the 96-byte limit");
}

// Each case feeds the reads in order, then drains every frame the decoder can give.
struct DecodeCase {
  const char* name;
  std::vector<Bytes> reads;
  std::vector<Received> expected;
  std::size_t left_buffered;
  DecoderCounts counts;
};

class FrameDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(FrameDecoding, FindsFramesAndResynchronises) {
  const DecodeCase& c = GetParam();
  FrameDecoder decoder;
  std::vector<Received> got;
  for (const auto& read : c.reads) {
    decoder.feed(read);
    auto frames = drain(decoder);
    got.insert(got.end(), frames.begin(), frames.end());
  }
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(decoder.buffered(), c.left_buffered);
  EXPECT_EQ(decoder.counts().skipped_bytes, c.counts.skipped_bytes);
  EXPECT_EQ(decoder.counts().bad_crc, c.counts.bad_crc);
  EXPECT_EQ(decoder.counts().oversized, c.counts.oversized);
}

// These frames are built at static initialisation from encode_frame; with_bad_crc flips every bit
// of the last byte, which is the CRC.
const Bytes press_frame = frame_bytes(0x82, {0x00, 0x03, 0x00, 0x07});
const Bytes ack_frame = frame_bytes(0x83, {});
Bytes with_bad_crc(Bytes frame) {
  frame.back() ^= 0xFF;
  return frame;
}
// A header announcing 97 bytes, followed by a real frame whose start is inside the fake payload.
const Bytes length_97 = {0xAB, 0xCD, 0x11, 0x61, 0x00};

// The counts column lists skipped bytes, bad CRCs and oversized headers. A lone 0xAB not followed
// by 0xCD is skipped with the other garbage, 4 bytes in all. A bad CRC skips the whole frame and
// counts once. The 97-byte header counts as oversized, and all 5 of its bytes end up skipped
// before the ack's start is found. Partial frames and junk with no start byte stay buffered and
// are not counted. The last lambda names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameDecoding,
    testing::Values(
        DecodeCase{"empty_payload", {ack_frame}, {{0x83, {}}}, 0, {}},
        DecodeCase{"garbage_then_frame", {join({{0x00, 0xAB, 0x13, 0xCD}, press_frame})}, {{0x82, {0, 3, 0, 7}}}, 0, {4, 0, 0}},
        DecodeCase{"split_across_reads",
                   {Bytes(press_frame.begin(), press_frame.begin() + 4), Bytes(press_frame.begin() + 4, press_frame.end())},
                   {{0x82, {0, 3, 0, 7}}}, 0, {}},
        DecodeCase{"split_between_start_bytes", {{0xAB}, Bytes(ack_frame.begin() + 1, ack_frame.end())}, {{0x83, {}}}, 0, {}},
        DecodeCase{"bad_crc_then_good", {join({with_bad_crc(press_frame), ack_frame})}, {{0x83, {}}}, 0, {press_frame.size(), 1, 0}},
        DecodeCase{"length_97_drops_two_bytes", {join({length_97, ack_frame})}, {{0x83, {}}}, 0, {5, 0, 1}},
        DecodeCase{"two_frames_one_read", {join({ack_frame, press_frame})}, {{0x83, {}}, {0x82, {0, 3, 0, 7}}}, 0, {}},
        DecodeCase{"incomplete_frame_waits", {Bytes(press_frame.begin(), press_frame.end() - 1)}, {}, press_frame.size() - 1, {}},
        DecodeCase{"junk_without_start_is_kept", {{0x01, 0x02, 0x03}}, {}, 3, {}}),
    [](const testing::TestParamInfo<DecodeCase>& param_info) { return std::string(param_info.param.name); });

// Sixteen reads of 256 zero bytes fill the buffer to exactly 4096, which is kept. The 6-byte ack
// then pushes it past the limit, so only the newest 1024 bytes stay and 4096 + 6 - 1024 = 5078
// bytes count as skipped. The ack is the tail of those 1024 bytes, so it still decodes.
TEST(FrameDecoderTrim, KeepsTheNewest1024BytesPastTheLimit) {
  FrameDecoder decoder;
  const Bytes junk(256, 0x00);
  for (int read = 0; read < 16; ++read) decoder.feed(junk);
  EXPECT_EQ(decoder.buffered(), 4096u);  // at the limit, not past it
  decoder.feed(ack_frame);
  EXPECT_EQ(decoder.buffered(), 1024u);
  EXPECT_EQ(decoder.counts().skipped_bytes, 4096u + ack_frame.size() - 1024u);
  auto frame = decoder.next();  // the frame at the end of the kept bytes survives the trim
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->type, 0x83);
}

}  // namespace
}  // namespace korrimand::link
