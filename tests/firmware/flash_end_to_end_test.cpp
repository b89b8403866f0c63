// Firmware updates end to end: the program and the virtual deck as separate processes over real
// pseudo-terminals, each run with a scratch runtime folder (XDG_RUNTIME_DIR) and data folder
// (APPDATA). avrdude, an independent AVR109 client, reads back what landed in the deck's flash.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <regex>

#include "firmware/intel_hex.h"
#include "support/built_paths.h"
#include "support/process.h"
#include "vdeck/bootloader.h"
#include "vdeck/process_fixture.h"

namespace korrimand::vdeck {
namespace {

// The fixture HEX the program carries. The forced-flash test compares the deck's flash against its
// decoded bytes.
const std::filesystem::path fixture_hex = std::filesystem::path(test::built::test_data) / "firmware" / "fixture-0.2.1.hex";

// Asks the shell where program is. A non-zero exit means it is not installed, and only the first
// output line is kept.
std::optional<std::filesystem::path> find_on_path(const std::string& program) {
  const auto found = test::run_process({"/bin/sh", "-c", "command -v " + program});
  if (found.exit_code != 0) return std::nullopt;
  return std::filesystem::path(found.out.substr(0, found.out.find('\n')));
}

// Intel HEX as avrdude writes it, read without the application limit: the bootloader's own 4 KiB
// come along. Bytes no record wrote are 0xFF.
std::vector<std::uint8_t> read_any_hex(const std::string& text, std::size_t size) {
  // Memory starts fully erased, so any gap between records reads as 0xFF.
  std::vector<std::uint8_t> memory(size, 0xFF);
  std::size_t base = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Lines too short for a record, or without the leading colon, are skipped. byte(i) decodes the
    // i-th hex pair after the colon: 0 is the length, 1 and 2 the address, 3 the type, and 4
    // onward the data.
    if (line.size() < 11 || line[0] != ':') continue;
    const auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(std::stoul(line.substr(1 + 2 * index, 2), nullptr, 16)); };
    const std::size_t length = byte(0);
    const std::size_t address = static_cast<std::size_t>(byte(1)) << 8 | byte(2);
    const std::uint8_t type = byte(3);
    // Type 01 ends the file. Type 02 sets a base in 16-byte segments and type 04 in 64 KiB blocks,
    // so an 04 record with data 0001 shifts later addresses up by 0x10000.
    if (type == 0x01) break;
    if (type == 0x02) base = (static_cast<std::size_t>(byte(4)) << 8 | byte(5)) * 16;
    if (type == 0x04) base = (static_cast<std::size_t>(byte(4)) << 8 | byte(5)) * 65536;
    // Only data records write bytes, and bytes at or beyond size are dropped rather than growing
    // the memory.
    if (type != 0x00) continue;
    for (std::size_t i = 0; i < length && base + address + i < size; ++i) memory[base + address + i] = byte(4 + i);
  }
  return memory;
}

// An image that carries `version` in the firmware's version mark.
std::vector<std::uint8_t> marked_image(std::size_t size, std::string_view version) {
  // Each byte is derived from its position, so misplaced or repeated pages change the content. For
  // example, byte 1 is 29 and byte 251 is (251*29+1) mod 256 = 112. The mark and its zero are
  // placed at 100, so size must exceed 100 plus the mark's length.
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 29 + i / 251);
  const std::string mark = fmt::format("{}{}", firmware_version_tag, version);
  std::copy(mark.begin(), mark.end(), image.begin() + 100);
  image[100 + mark.size()] = 0;
  return image;
}

class FlashEndToEnd : public VirtualDeckProcess {
 protected:
  void SetUp() override {
    // A provisioned profiles folder, so no first-run lines precede the verb's own.
    test::spit(data() / "profiles" / "default.json", "{}");
    test::spit(data() / "profiles" / "vever_bg.png", "");
  }

  // The program's data folder under the APPDATA that korrimand() sets.
  std::filesystem::path data() const { return scratch.path() / "appdata" / "Korrimand"; }

  // Runs the program; its output without the "HH:MM:SS " stamps, virtual ports named by role.
  test::ProcessResult korrimand(std::vector<std::string> args, const char* binary = test::built::program) {
    args.insert(args.begin(), binary);
    test::ProcessOptions options;
    options.env.emplace("APPDATA", (scratch.path() / "appdata").string());
    auto result = test::run_process(args, options);
    // multiline makes ^ match at every line start, so each line loses its own stamp.
    result.out = std::regex_replace(result.out, std::regex("^[0-9]{2}:[0-9]{2}:[0-9]{2} ", std::regex::multiline), "");
    return result;
  }

  // Writes image as Intel HEX to one fixed scratch path; each call replaces the previous file.
  std::filesystem::path write_hex(const std::vector<std::uint8_t>& image) {
    const auto path = scratch.path() / "image.hex";
    test::spit(path, format_hex(image));
    return path;
  }

  // The deck's ports in the order it registered them, as its log tells.
  std::vector<std::string> ports_registered(std::string_view role) {
    std::vector<std::string> ports;
    // Matches log lines like "<role> on <device> (2341:xxxx)". The doubled braces escape fmt, so
    // {4} reaches the regex as a repeat count.
    const std::regex line(fmt::format("{} on (\\S+) \\(2341:[0-9a-f]{{4}}\\)", role));
    const std::string log = ctl({"log"}).output;
    for (std::sregex_iterator at(log.begin(), log.end(), line), end; at != end; ++at) ports.push_back((*at)[1]);
    return ports;
  }

  // Counts "1200-baud touch" in the deck's whole log, so the count is cumulative since the deck
  // started.
  int touches() {
    const std::string log = ctl({"log"}).output;
    int count = 0;
    for (auto at = log.find("1200-baud touch"); at != std::string::npos; at = log.find("1200-baud touch", at + 1)) ++count;
    return count;
  }

  // Hands the sketch over to the bootloader as the board's reset would, and waits for it.
  std::string touch_into_bootloader() {
    // 0x8036 is the entry treated as the sketch, and 0x0036 the one treated as the bootloader.
    // Opening the sketch's port at 1200 baud and closing it at the end of the block is the touch.
    // With no sketch, /dev/null is opened after the expectation has already failed.
    const auto sketch = wait_for_entry(0x8036);
    EXPECT_TRUE(sketch.has_value());
    { auto touch = platform::open_serial_port(sketch ? sketch->device : "/dev/null", {1200, 200ms, true}); }
    const auto boot = wait_for_entry(0x0036);
    EXPECT_TRUE(boot.has_value()) << deck_output();
    return boot ? boot->device : "";
  }

  // The whole 32 KiB flash as avrdude reads it through the bootloader; the sketch restarts after.
  std::optional<std::vector<std::uint8_t>> read_back_with_avrdude() {
    // Returns nullopt when avrdude is missing, so the caller can skip. avrdude reads the flash
    // with the avr109 programmer at 57600 baud from the bootloader's port into an Intel HEX file.
    // The sketch must reappear before the file is parsed out to the full flash size.
    const auto avrdude = find_on_path("avrdude");
    if (!avrdude) return std::nullopt;
    const auto boot = touch_into_bootloader();
    const auto out = scratch.path() / "read-back.hex";
    const auto log = scratch.path() / "avrdude.out";
    auto run = platform::start_child(*avrdude, {"-c", "avr109", "-p", "m32u4", "-b", "57600", "-P", boot, "-U",
                                                "flash:r:" + out.string() + ":i"}, log);
    EXPECT_TRUE(run.has_value());
    if (!run) return std::nullopt;
    EXPECT_EQ((*run)->wait(60s), 0) << read_text(log);
    EXPECT_TRUE(wait_for_entry(0x8036).has_value()) << deck_output();
    return read_any_hex(read_text(out), Bootloader::flash_size);
  }

  // Runs info and returns the first match of "deck firmware" up to the line end, or an empty
  // string when nothing matched.
  std::string deck_firmware_line() {
    const auto info = korrimand({"info"});
    EXPECT_EQ(info.exit_code, 0) << info.out;
    std::smatch match;
    EXPECT_TRUE(std::regex_search(info.out, match, std::regex("deck firmware [^\n]*"))) << info.out;
    return match.empty() ? "" : match[0].str();
  }

  // The percentage truncates: 3000 bytes gives 300000/28672 = 10. waking is the bootloader line
  // block, and padded is the image rounded up to whole pages, so 3000 bytes in 128-byte pages is
  // 24 pages, or 3072 bytes.
  static std::string flash_lines(const std::string& label, std::size_t size, const std::string& waking,
                                 std::size_t padded, std::size_t page) {
    return fmt::format(
        "  {} - {} bytes ({}% of the 28672 available)\n{}"
        "  the card's contents are no longer known - the next sync will rewrite every icon\n"
        "  writing {} bytes in {}-byte pages\n  verifying\n  done - the deck is restarting\n{} written\n",
        label, size, size * 100 / 28672, waking, padded, page, label);
  }
  // The two lines printed when a touch was needed: the sketch port that was asked and the
  // bootloader port that was found.
  static std::string touched(const std::string& sketch, const std::string& boot) {
    return fmt::format("  asking the sketch on {} to hand over to the bootloader\n  bootloader on {}\n", sketch, boot);
  }
};

// Flashes a 3000-byte file marked 0.3.0 onto a deck running 0.2.1. The sync cache must be gone
// afterwards, and after the restart info reports the new version. Exactly one bootloader port may
// be registered; the first sketch port is the one touched.
TEST_F(FlashEndToEnd, AFileIsWrittenThroughTheTouchAndTheDeckComesBackWithItsVersion) {
  start({"--firmware", "0.2.1"});
  const auto image = marked_image(3000, "0.3.0");
  const auto hex = write_hex(image).string();
  test::spit(data() / "deck-sync.json", "{}");

  const auto flashed = korrimand({"flash", hex});
  EXPECT_EQ(flashed.exit_code, 0) << flashed.out << deck_output();
  const auto sketches = ports_registered("sketch");
  const auto bootloaders = ports_registered("bootloader");
  ASSERT_EQ(bootloaders.size(), 1u) << deck_output();
  EXPECT_EQ(flashed.out, flash_lines(hex, 3000, touched(sketches.at(0), bootloaders.at(0)), 3072, 128));
  EXPECT_FALSE(std::filesystem::exists(data() / "deck-sync.json"));

  ASSERT_TRUE(wait_for_entry(0x8036).has_value()) << deck_output();
  EXPECT_EQ(deck_firmware_line(), "deck firmware 0.3.0 - run `korrimand flash` to update");

  // What avrdude reads from the deck's flash is the image, erased flash after it, then the
  // bootloader's own section that no write may touch.
  const auto memory = read_back_with_avrdude();
  if (!memory) GTEST_SKIP() << "avrdude is not installed";
  EXPECT_TRUE(std::equal(image.begin(), image.end(), memory->begin()));
  EXPECT_TRUE(std::all_of(memory->begin() + 3000, memory->begin() + 0x7000, [](std::uint8_t b) { return b == 0xFF; }));
  // Fewer than 0x1000 erased bytes in the top section shows the bootloader's section still holds
  // its own code.
  EXPECT_LT(std::count(memory->begin() + 0x7000, memory->end(), 0xFF), 0x1000);
}

// The test puts the deck in its bootloader first. The flash must find it waiting and make no touch
// of its own, so the count stays at this test's single touch. 300 bytes pad to 384, three 128-byte
// pages.
TEST_F(FlashEndToEnd, AWaitingBootloaderIsUsedWithoutATouch) {
  start();
  const auto boot = touch_into_bootloader();
  ASSERT_EQ(touches(), 1);
  const auto hex = write_hex(marked_image(300, "0.2.2")).string();

  const auto flashed = korrimand({"flash", hex});
  EXPECT_EQ(flashed.exit_code, 0) << flashed.out << deck_output();
  EXPECT_EQ(flashed.out, flash_lines(hex, 300, fmt::format("  bootloader already waiting on {}\n", boot), 384, 128));
  EXPECT_EQ(touches(), 1) << "the program opened no port at 1200 baud";
  ASSERT_TRUE(wait_for_entry(0x8036).has_value()) << deck_output();
  EXPECT_EQ(deck_firmware_line(), "deck firmware 0.2.2 - run `korrimand flash` to update");
}

struct PageCase {
  std::string block_size;  // the virtual bootloader's answer to "b"
  std::string outcome;     // the page-size line, or the error
};

// Before each flash, the fault sets the virtual bootloader's block-size answer. With no answer,
// 128-byte pages are used. 300 bytes pad to a whole number of pages: 512 for 256 and 320 for 64. A
// size of 257 is refused with exit code 1.
TEST_F(FlashEndToEnd, PagesAreAsLargeAsTheBootloaderSays) {
  start();
  const auto hex = write_hex(marked_image(300, "0.2.2")).string();
  const PageCase cases[] = {
      {"none", "  writing 384 bytes in 128-byte pages\n"},  // "N": no block size given
      {"256", "  writing 512 bytes in 256-byte pages\n"},
      {"64", "  writing 320 bytes in 64-byte pages\n"},
      {"257", "error: bootloader reports an implausible page size of 257 bytes\n"},
  };
  for (const auto& [block_size, outcome] : cases) {
    ASSERT_EQ(ctl({"fault", "block-size", block_size}).exit_code, 0);
    // The sketch must be back before each flash, since the previous case restarted the deck.
    ASSERT_TRUE(wait_for_entry(0x8036).has_value()) << deck_output();
    const auto flashed = korrimand({"flash", hex});
    EXPECT_EQ(flashed.exit_code, outcome.starts_with("error") ? 1 : 0) << block_size;
    EXPECT_NE(flashed.out.find(outcome), std::string::npos) << block_size << "\n" << flashed.out;
  }
}

// The fault makes the read-back at 0x0985 return the bitwise inverse of the byte written, so
// verify fails exactly there. The sync cache is still removed even though the flash fails.
TEST_F(FlashEndToEnd, AReadBackThatDiffersFailsAndTheSyncCacheIsStillGone) {
  start();
  const auto image = marked_image(3000, "0.3.0");
  const auto hex = write_hex(image).string();
  test::spit(data() / "deck-sync.json", "{}");
  ASSERT_EQ(ctl({"fault", "corrupt-read", "0x0985"}).exit_code, 0);

  const auto flashed = korrimand({"flash", hex});
  EXPECT_EQ(flashed.exit_code, 1);
  const auto wrote = image[0x985];
  EXPECT_TRUE(flashed.out.ends_with(fmt::format("  verifying\nerror: verify failed at 0x0985: wrote {:02X} but read back {:02X}\n",
                                                wrote, static_cast<std::uint8_t>(~wrote))))
      << flashed.out << "the deck said:\n" << deck_output();
  EXPECT_FALSE(std::filesystem::exists(data() / "deck-sync.json"));
}

// Without a file, the carried 0.2.1 image is used. Because the deck already runs 0.2.1, nothing is
// written and no touch is made. With force, the 4500 bytes are written as 4608, 36 pages, and
// avrdude must read back the fixture's bytes.
TEST_F(FlashEndToEnd, TheCarriedImageIsWrittenOnlyWhenTheDeckRunsAnotherVersionOrWhenForced) {
  start({"--firmware", "0.2.1"});
  auto result = korrimand({"flash"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "deck already runs firmware 0.2.1; use --force to write it anyway\n");
  EXPECT_EQ(touches(), 0);

  result = korrimand({"flash", "--force"});
  EXPECT_EQ(result.exit_code, 0) << result.out << deck_output();
  const auto sketches = ports_registered("sketch");
  const auto bootloaders = ports_registered("bootloader");
  ASSERT_EQ(bootloaders.size(), 1u);
  EXPECT_EQ(result.out, flash_lines("firmware 0.2.1", 4500, touched(sketches.at(0), bootloaders.at(0)), 4608, 128));
  const auto fixture = parse_hex(*test::slurp(fixture_hex));
  ASSERT_TRUE(fixture);
  const auto memory = read_back_with_avrdude();
  if (!memory) GTEST_SKIP() << "avrdude is not installed";
  EXPECT_TRUE(std::equal(fixture->begin(), fixture->end(), memory->begin()));
}

// A deck on 0.1.0 is updated to the carried 0.2.1, with a first line naming both versions.
// Afterwards info reports it up to date.
TEST_F(FlashEndToEnd, ADeckOnAnotherVersionIsUpdatedToTheCarriedOne) {
  start({"--firmware", "0.1.0"});
  const auto result = korrimand({"flash"});
  EXPECT_EQ(result.exit_code, 0) << result.out << deck_output();
  const auto sketches = ports_registered("sketch");
  const auto bootloaders = ports_registered("bootloader");
  ASSERT_EQ(bootloaders.size(), 1u);
  EXPECT_EQ(result.out, "deck runs 0.1.0, updating to 0.2.1\n" +
                            flash_lines("firmware 0.2.1", 4500, touched(sketches.at(0), bootloaders.at(0)), 4608, 128));
  ASSERT_TRUE(wait_for_entry(0x8036).has_value()) << deck_output();
  EXPECT_EQ(deck_firmware_line(), "deck firmware 0.2.1 (up to date)");
}

// A deck on an older protocol answered: the update says why it is refused rather than that no
// firmware answered, and goes ahead.
TEST_F(FlashEndToEnd, ADeckOfAnOlderProtocolIsNamedAndUpdated) {
  // --protocol 2 makes the virtual deck speak an older protocol. Only the start of the output is
  // compared; the rest is the usual flash output.
  start({"--firmware", "0.1.0", "--protocol", "2"});
  const auto result = korrimand({"flash"});
  EXPECT_EQ(result.exit_code, 0) << result.out << deck_output();
  const std::string expected_start =
      "device speaks protocol v2, this build speaks v3. The deck is behind: flash it with `korrimand flash "
      "--force`, or in Studio use device \xE2\x96\xB8 Update firmware, then sync again.\n"
      "deck runs 0.1.0, updating to 0.2.1\n";
  EXPECT_EQ(result.out.substr(0, expected_start.size()), expected_start) << result.out;
}

// An update that broke off leaves the deck in its bootloader; the next one asks the firmware in vain
// (its greeting means nothing to the bootloader), then takes the waiting bootloader.
TEST_F(FlashEndToEnd, ACarriedUpdateRecoversADeckLeftInItsBootloader) {
  start({"--firmware", "0.1.0"});
  const auto boot = touch_into_bootloader();
  const auto result = korrimand({"flash"});
  EXPECT_EQ(result.exit_code, 0) << result.out << deck_output();
  // The first line explains why the firmware did not answer, and only its fixed start and end are
  // checked. Everything after it must be the usual flash output with the waiting bootloader.
  const auto greeted = result.out.substr(0, result.out.find('\n') + 1);
  EXPECT_TRUE(greeted.starts_with("no running firmware answered (") && greeted.ends_with("); trying the bootloader anyway\n"))
      << result.out;
  EXPECT_EQ(result.out.substr(greeted.size()),
            flash_lines("firmware 0.2.1", 4500, fmt::format("  bootloader already waiting on {}\n", boot), 4608, 128));
  ASSERT_TRUE(wait_for_entry(0x8036).has_value()) << deck_output();
  EXPECT_EQ(deck_firmware_line(), "deck firmware 0.2.1 (up to date)");
}

// A build linked without an image says so in info's first line. It refuses a bare flash with exit
// code 1 and makes no touch.
TEST_F(FlashEndToEnd, ABuildWithoutAnImageOffersNoUpdateAndWritesNothing) {
  start({"--firmware", "0.1.0"});
  auto result = korrimand({"info"}, test::built::program_without_firmware);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.out.starts_with("Korrimand 0.2.1 - carries no firmware image\n")) << result.out;
  EXPECT_TRUE(result.out.ends_with("\ndeck firmware 0.1.0\n")) << result.out;

  result = korrimand({"flash"}, test::built::program_without_firmware);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out,
            "error: this build of Korrimand carries no firmware image - name a .hex file: korrimand flash firmware.hex\n");
  EXPECT_EQ(touches(), 0);
}

// For a deck that is behind on protocol, the advice names a .hex file instead of --force, because
// this build carries no image to write.
TEST_F(FlashEndToEnd, ABuildWithoutAnImageAdvisesAFileForADeckThatIsBehind) {
  start({"--protocol", "2"});
  const auto result = korrimand({"info"}, test::built::program_without_firmware);
  EXPECT_TRUE(result.out.ends_with(
      "device speaks protocol v2, this build speaks v3. The deck is behind: this build carries no firmware image - flash "
      "a newer one from its .hex file with `korrimand flash firmware.hex`, then sync again.\n"))
      << result.out;
}

}  // namespace
}  // namespace korrimand::vdeck
