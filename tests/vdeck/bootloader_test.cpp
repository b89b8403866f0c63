/*
 * Drives a simulated bootloader through its byte command protocol and checks each answer. It
 * covers one-byte queries, address-then-block writes and reads, erase, the version found in the
 * flash image, leaving by command or by silence, and injected faults. SetUp enters the bootloader
 * at time 0. Each send feeds bytes, copies the answer and clears the output, so every answer
 * stands alone. Addresses go in as words while flash() is indexed by byte, which is why the checks
 * use doubled numbers.
 */
#include "vdeck/bootloader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korrimand::vdeck {

// The same alias as tests/vdeck/deck_fixture.h's, in the same namespace: a unity batch may hold both.
using Bytes = std::vector<std::uint8_t>;

namespace {


class BootloaderTest : public testing::Test {
 protected:
  // Before any erase, image_version() reports this same version, as FindsTheVersionAnImageCarries
  // checks.
  Bootloader boot{Version{0, 2, 1}};
  // The clock handed to every call; tests move it by hand, and the silence limit is measured
  // against it.
  std::uint64_t now = 0;

  void SetUp() override { boot.enter(now); }

  Bytes send(const Bytes& bytes) {
    boot.receive(bytes, now);
    Bytes answer(boot.output().begin(), boot.output().end());
    // Clearing here keeps one command's answer out of the next, so callers can compare exact byte
    // lists.
    boot.clear_output();
    return answer;
  }
  Bytes send(std::string_view text) { return send(Bytes(text.begin(), text.end())); }

  // The address goes after 'A' high byte first and must be answered with '\r'. The block header is
  // 'B', a big-endian byte count and 'F', followed by the data: for word 0x40 and 128 bytes that
  // is {'A', 0x00, 0x40} then {'B', 0x00, 0x80, 'F', ...}.
  Bytes write_block(std::uint16_t word_address, const Bytes& data) {
    Bytes command = {'A', static_cast<std::uint8_t>(word_address >> 8), static_cast<std::uint8_t>(word_address)};
    EXPECT_EQ(send(command), Bytes{'\r'});
    command = {'B', static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size()), 'F'};
    command.insert(command.end(), data.begin(), data.end());
    return send(command);
  }

  Bytes read_block(std::uint16_t word_address, std::uint16_t length) {
    send(Bytes{'A', static_cast<std::uint8_t>(word_address >> 8), static_cast<std::uint8_t>(word_address)});
    return send(Bytes{'g', static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 'F'});
  }
};

struct Exchange {
  const char* name;
  Bytes sent;
  Bytes answer;
};

class BootloaderAnswers : public BootloaderTest, public testing::WithParamInterface<Exchange> {};

// Each row runs against a freshly entered bootloader, so no earlier command shapes its answer.
TEST_P(BootloaderAnswers, AsTheBoardDoes) { EXPECT_EQ(send(GetParam().sent), GetParam().answer); }

INSTANTIATE_TEST_SUITE_P(
    Table, BootloaderAnswers,
    testing::Values(Exchange{"escape_is_silent", {0x1B}, {}},
                    Exchange{"identify", {'S'}, {'C', 'A', 'T', 'E', 'R', 'I', 'N'}},
                    Exchange{"software_version", {'V'}, {'1', '0'}},
                    Exchange{"hardware_version_unknown", {'v'}, {'?'}},
                    Exchange{"programmer_type", {'p'}, {'S'}},
                    Exchange{"auto_increment", {'a'}, {'Y'}},
                    Exchange{"block_support_128", {'b'}, {'Y', 0x00, 0x80}},
                    Exchange{"device_codes", {'t'}, {0x44, 0x00}},
                    Exchange{"select_device", {'T', 0x44}, {'\r'}},
                    Exchange{"program_mode", {'P', 'L'}, {'\r', '\r'}},
                    Exchange{"signature_last_byte_first", {'s'}, {0x87, 0x95, 0x1E}},
                    Exchange{"fuses_and_lock", {'F', 'N', 'Q', 'r'}, {0xFF, 0xD8, 0xCB, 0x2F}},
                    Exchange{"unknown_command", {'Z'}, {'?'}},
                    Exchange{"unknown_memory", {'g', 0, 1, 'X'}, {'?'}}),
    [](const testing::TestParamInfo<Exchange>& param_info) { return std::string(param_info.param.name); });

TEST_F(BootloaderTest, WritesAndReadsBackPagesWithAutoIncrement) {
  Bytes first(128), second(128);
  for (std::size_t i = 0; i < 128; ++i) {
    first[i] = static_cast<std::uint8_t>(i);
    second[i] = static_cast<std::uint8_t>(255 - i);
  }
  EXPECT_EQ(write_block(0x40, first), Bytes{'\r'});  // word 0x40 is byte 0x80
  // The address moved on by itself: the next block follows without a new "A".
  Bytes command = {'B', 0, 128, 'F'};
  command.insert(command.end(), second.begin(), second.end());
  EXPECT_EQ(send(command), Bytes{'\r'});
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  // One 256-byte read from word 0x40 spans both pages, which shows the write address advanced by
  // 128 bytes.
  EXPECT_EQ(read_block(0x40, 256), both);
  EXPECT_EQ(boot.flash()[0x80], 0);
  // flash() is byte-indexed: the last byte of the second page is 0x80 + 255 = 0x17F and holds 255
  // - 127 = 128.
  EXPECT_EQ(boot.flash()[0x17F], 128);
}

TEST_F(BootloaderTest, CommandsMayArriveInPieces) {
  // The fragments form 'A' 0x00 0x10 (word 0x10, byte 0x20) and 'B' 0x0002 'F' 0xAA 0xBB; one '\r'
  // answers each complete command.
  boot.receive(Bytes{'A', 0x00}, now);
  boot.receive(Bytes{0x10, 'B', 0x00}, now);
  boot.receive(Bytes{0x02, 'F', 0xAA}, now);
  boot.receive(Bytes{0xBB}, now);
  EXPECT_EQ(Bytes(boot.output().begin(), boot.output().end()), (Bytes{'\r', '\r'}));
  EXPECT_EQ(boot.flash()[0x20], 0xAA);
  EXPECT_EQ(boot.flash()[0x21], 0xBB);
}

TEST_F(BootloaderTest, TheBootloaderSectionRefusesWrites) {
  const Bytes before = read_block(0x3800, 128);  // byte 0x7000, the first page of the top 4 KiB
  EXPECT_EQ(write_block(0x3800, Bytes(128, 0x00)), Bytes{'?'});
  EXPECT_EQ(read_block(0x3800, 128), before);
  // Word 0x37C0 is byte 0x6F80, and 0x6F80 + 128 = 0x7000, so this page ends right below the
  // refused section.
  EXPECT_EQ(write_block(0x37C0, Bytes(128, 0x00)), Bytes{'\r'});  // the last application page
}

TEST_F(BootloaderTest, EraseClearsOnlyTheApplication) {
  EXPECT_EQ(send("e"), Bytes{'\r'});
  EXPECT_EQ(read_block(0, 4), Bytes(4, 0xFF));
  EXPECT_EQ(boot.image_version(), std::nullopt);
  EXPECT_NE(read_block(0x3800, 4), Bytes(4, 0xFF));
}

TEST_F(BootloaderTest, FindsTheVersionAnImageCarries) {
  EXPECT_EQ(boot.image_version(), (Version{0, 2, 1}));
  send("e");
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs; built from a plain char pointer, the string would end at
  // the first one.
  const std::string tagged = "....KORRIMAND-FW 1.2\0KORRIMAND-FW 1.20.300\0KORRIMAND-FW 3.4.5\0"s;
  Bytes block(tagged.begin(), tagged.end());
  block.resize(128, 0xFF);
  // Word 0x100 puts the tags at byte 0x200, after the erase has left every application byte at
  // 0xFF.
  write_block(0x100, block);
  // The first two tags are not versions (two parts, a part over 255); the third is.
  EXPECT_EQ(boot.image_version(), (Version{3, 4, 5}));
}

TEST_F(BootloaderTest, ExitOrSilenceStartsTheSketch) {
  EXPECT_FALSE(boot.finished(now));
  now += Bootloader::silence_limit_ms - 1;
  send("S");
  now += Bootloader::silence_limit_ms - 1;
  EXPECT_FALSE(boot.finished(now));  // every byte restarts the silence clock
  EXPECT_TRUE(boot.finished(now + 1));
  boot.enter(now);
  // 'E' leaves at once, without waiting out the silence limit.
  EXPECT_EQ(send("E"), Bytes{'\r'});
  EXPECT_TRUE(boot.finished(now));
}

TEST_F(BootloaderTest, FaultsChangeTheBlockAnswerAndCorruptOneReadBackByte) {
  boot.faults().block_size = std::nullopt;
  EXPECT_EQ(send("b"), Bytes{'N'});
  boot.faults().block_size = 256;
  EXPECT_EQ(send("b"), (Bytes{'Y', 0x01, 0x00}));

  Bytes page(128);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 3);
  write_block(0x40, page);
  // The fault is a byte address: a page written at byte 0x80 puts its index 5 at 0x85, and the
  // read returns that byte inverted.
  boot.faults().corrupt_read = 0x85;
  Bytes expected = page;
  expected[5] = static_cast<std::uint8_t>(~page[5]);
  EXPECT_EQ(read_block(0x40, 128), expected);
  EXPECT_EQ(boot.flash()[0x85], page[5]) << "only the reading is corrupted";
}

}  // namespace
}  // namespace korrimand::vdeck
