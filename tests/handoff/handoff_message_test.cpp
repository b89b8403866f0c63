/*
 * Pins the hand-off wire format by example. Kind 1, a NamedRequest, carries a 4-byte little-endian
 * length and then the name. Kind 2, a TaggedPayload, carries a 4-byte little-endian tag, the
 * length and then the payload. The wire cases drive encoding, decoding back, and the rule that
 * every proper prefix decodes as "not yet a message" rather than as an error. The other tests
 * cover refusals from decode_message and check_known, and the notice payload of source, NUL and
 * text.
 */
#include "handoff/handoff_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korrimand::handoff {
namespace {

using MessageBytes = std::vector<std::uint8_t>;

MessageBytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

struct WireCase {
  const char* label;
  Message message;
  std::string bytes;
};

// 0x10 is 16, the length of KorrimandSyncNow; the tag 0x01020304 goes out as 04 03 02 01.
const WireCase wire_cases[] = {
    {"sync request", NamedRequest{"KorrimandSyncNow"}, std::string("\x01\x10\0\0\0", 5) + "KorrimandSyncNow"},
    {"empty name", NamedRequest{""}, std::string("\x01\0\0\0\0", 5)},
    {"notice", TaggedPayload{notice_tag, std::string("CI\0hi", 5)}, std::string("\x02" "DECK" "\x05\0\0\0" "CI\0hi", 14)},
    {"other tag, empty payload", TaggedPayload{0x01020304, ""}, std::string("\x02\x04\x03\x02\x01\0\0\0\0", 9)},
};

TEST(HandoffMessage, EncodesEachKindAsDocumentedAndDecodesItBack) {
  for (const auto& [label, message, bytes] : wire_cases) {
    EXPECT_EQ(encode_message(message), bytes_of(bytes)) << label;
    auto decoded = decode_message(bytes_of(bytes));
    ASSERT_TRUE(decoded) << label << ": " << decoded.error().render();
    // A complete message decodes to a filled optional equal to the original.
    EXPECT_EQ(*decoded, std::optional<Message>(message)) << label;
  }
}

TEST(HandoffMessage, OnlyTaggedPayloadsWaitForAnAnswer) {
  EXPECT_FALSE(wants_answer(NamedRequest{"KorrimandFlashNow"}));
  EXPECT_TRUE(wants_answer(TaggedPayload{notice_tag, ""}));
}

TEST(HandoffMessage, APartOfAMessageIsNotYetAMessage) {
  for (const auto& [label, message, bytes] : wire_cases) {
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      // Every prefix shorter than the full message, the empty one included, succeeds with an empty
      // optional.
      auto decoded = decode_message(bytes_of(std::string_view(bytes).substr(0, size)));
      ASSERT_TRUE(decoded) << label << " cut at " << size;
      EXPECT_FALSE(*decoded) << label << " cut at " << size;
    }
  }
}

TEST(HandoffMessage, RefusesWhatIsNoMessage) {
  // The size limit counts the header: 0xFFFC = 65532 plus the 5-byte header, and 0xFFF8 = 65528
  // plus 9, both give 65537. A length of 1 followed by 2 bytes leaves 1 byte over.
  const struct {
    std::string bytes;
    const char* reason;
  } cases[] = {
      {std::string("\x03\0\0\0\0", 5), "unknown hand-off message kind 3"},
      {std::string("\x01\xFC\xFF\0\0", 5), "hand-off message of 65537 bytes is too long"},
      {std::string("\x02\0\0\0\0\xF8\xFF\0\0", 9), "hand-off message of 65537 bytes is too long"},
      {std::string("\x01\x01\0\0\0" "ab", 7), "1 bytes past the end of a hand-off message"},
  };
  for (const auto& [bytes, reason] : cases) {
    auto decoded = decode_message(bytes_of(bytes));
    ASSERT_FALSE(decoded) << reason;
    EXPECT_EQ(decoded.error().render(), reason);
  }
}

TEST(HandoffMessage, OnlyTheRequestsAndTheNoticeTheDaemonKnowsAreTaken) {
  // Names match case-sensitively; a notice is taken only if its payload holds a NUL, and other
  // tags are refused whatever they carry.
  const struct {
    Message message;
    const char* refusal;  // empty: taken
  } cases[] = {
      {NamedRequest{"KorrimandSyncNow"}, ""},
      {NamedRequest{"KorrimandSyncAllNow"}, ""},
      {NamedRequest{"KorrimandFlashNow"}, ""},
      {NamedRequest{"KorrimandSecondInstance"}, ""},
      {NamedRequest{"korrimandsyncnow"}, "unknown hand-off request korrimandsyncnow"},
      {TaggedPayload{notice_tag, std::string("Slack\0ping", 10)}, ""},
      {TaggedPayload{7, std::string("Slack\0ping", 10)}, "unknown hand-off tag 0x00000007"},
      {TaggedPayload{notice_tag, "no separator"}, "a notice needs a NUL between its source and its text"},
  };
  for (const auto& [message, refusal] : cases) {
    const auto known = check_known(message);
    EXPECT_EQ(known ? std::string() : known.error().render(), refusal);
  }
}

TEST(HandoffMessage, NoticePayloadIsSourceNulText) {
  // Spaces around the text are kept.
  EXPECT_EQ(notice_payload({"Slack", " build done "}), std::string("Slack") + '\0' + " build done ");
  const Notice with_nul{"CI", std::string("a\0b", 3)};
  // The payload splits at the first NUL, so a NUL inside the text survives the round trip.
  EXPECT_EQ(notice_payload(with_nul), std::string("CI\0a\0b", 6));
  EXPECT_EQ(parse_notice_payload(notice_payload(with_nul)), with_nul);
  // An empty source is allowed.
  EXPECT_EQ(parse_notice_payload(std::string("\0hi", 3)), (Notice{"", "hi"}));
  auto broken = parse_notice_payload("no separator");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().render(), "a notice needs a NUL between its source and its text");
}

}  // namespace
}  // namespace korrimand::handoff
