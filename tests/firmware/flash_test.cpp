/*
 * Drives write_firmware against a simulated bootloader on a simulated machine, all on virtual
 * time. FakeMachine hands the flasher a FlashPorts of four callbacks: a port lister, a port
 * opener, a clock reading and a sleep. Opening the sketch's port makes the bootloader's port
 * appear. Every opened port is a FakeBootloaderPort sharing one FakeBootloaderState and one
 * FakeClock, so commands, written flash and elapsed time pile up across opens and are checked
 * after the run. run_flash collects the progress lines, and tests compare them with the opens,
 * command counts, flash contents and the deck-sync.json cache file; the last test loads hex files
 * through load_flash_image.
 */
#include "firmware/flash.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "support/os_words.h"
#include "support/process.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using test::ScratchDir;
using test::slurp;
using test::spit;

// Virtual time: sleeps and timed-out reads move it on, so ten-second deadlines pass at once.
struct FakeClock {
  // Starts at the clock's epoch, so a test reads elapsed time as now minus a default time_point.
  std::chrono::steady_clock::time_point now{};
};

// A Caterina-like bootloader over a flash array, answering the AVR109 commands the flasher sends.
struct FakeBootloaderState {
  // 0x7000 (28672) bytes start as 0xFF, the erased value, so untouched bytes after the image can
  // be checked.
  std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(0x7000, 0xFF);
  // Answer to 'b': 'Y' then the block size big-endian, here 0x0080 = 128 bytes; PageSizeCase
  // replaces it per case.
  std::vector<std::uint8_t> block_answer = {'Y', 0x00, 0x80};
  // Seven bytes, which is why a silent or trickling bootloader is reported against 7 reply bytes.
  std::string identity = "CATERIN";
  // 0x0D is CR, the acknowledgement expected after the device is selected; a select-answer case
  // sets it to '?'.
  std::uint8_t select_answer = 0x0D;
  std::optional<std::size_t> corrupt_read_at;  // flips a byte when it is read back
  // When set, write drops every command: nothing is answered and nothing is logged in commands.
  bool silent = false;
  bool trickle = false;  // reply bytes arrive one by one, 1.9 s apart
  // The first byte of each written command as a one-character string, in order, so tests can count
  // 'A' and 'B'.
  std::vector<std::string> commands;
};

// Each write carries one whole command, and its reply bytes are queued in replies_ for read to
// hand out. The byte address set by 'A' is moved on by both page writes and page reads.
class FakeBootloaderPort : public platform::SerialPort {
 public:
  FakeBootloaderPort(FakeBootloaderState& state, FakeClock& clock) : state_(state), clock_(clock) {}
  const std::string& name() const override { return name_; }
  // With nothing queued, the read waits out the full timeout on the virtual clock and returns 0
  // bytes, so a silent bootloader makes time pass as a real timeout would.
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    if (replies_.empty()) {
      clock_.now += timeout_;
      return std::size_t{0};
    }
    // A trickling reply: its bytes come one read at a time, each after most of the time allowed.
    if (state_.trickle) {
      // Less than 1.9 s allowed for this read: the byte cannot arrive in time, so the read times
      // out and the byte stays queued.
      if (timeout_ < 1900ms) {
        clock_.now += timeout_;
        return std::size_t{0};
      }
      clock_.now += 1900ms;
      into[0] = replies_.front();
      replies_.pop_front();
      return std::size_t{1};
    }
    // Otherwise everything queued is handed over at once, as much as fits in into.
    std::size_t count = 0;
    while (count < into.size() && !replies_.empty()) {
      into[count++] = replies_.front();
      replies_.pop_front();
    }
    return count;
  }
  Status write(std::span<const std::uint8_t> bytes) override {
    // Reports success, so the flasher learns of the silence only from its reads.
    if (state_.silent) return {};
    const char command = static_cast<char>(bytes[0]);
    state_.commands.push_back(std::string(1, command));
    switch (command) {
      case 'S': reply(state_.identity); break;
      case 'b': replies_.insert(replies_.end(), state_.block_answer.begin(), state_.block_answer.end()); break;
      case 'T': replies_.push_back(state_.select_answer); break;
      case 'P': case 'L': replies_.push_back(0x0D); break;
      // The address is a big-endian word address; doubling gives the byte address, e.g. 0x00 0x40
      // is word 64, byte 128.
      case 'A': address_ = static_cast<std::size_t>(bytes[1] << 8 | bytes[2]) * 2; replies_.push_back(0x0D); break;
      case 'B': write_page(bytes); break;
      case 'g': read_page(bytes); break;
      case 'E': replies_.push_back(0x0D); break;
      // Any command the fake does not know gets '?'.
      default: replies_.push_back('?');
    }
    return {};
  }
  Result<std::size_t> read_available(std::span<std::uint8_t>) override { return std::size_t{0}; }
  Status flush() override { return {}; }
  Status set_timeout(std::chrono::milliseconds timeout) override {
    timeout_ = timeout;
    return {};
  }
  Status set_dtr(bool) override { return {}; }

 private:
  void reply(std::string_view text) { replies_.insert(replies_.end(), text.begin(), text.end()); }
  // 'B' carries a big-endian length in bytes 1 and 2 and its data from byte 4. The page lands at
  // address_, and address_ moves past it, so a following command continues where this one ended.
  void write_page(std::span<const std::uint8_t> bytes) {
    const std::size_t length = static_cast<std::size_t>(bytes[1] << 8 | bytes[2]);
    std::copy_n(bytes.begin() + 4, length, state_.flash.begin() + static_cast<std::ptrdiff_t>(address_));
    address_ += length;
    replies_.push_back(0x0D);
  }
  // 'g' answers length bytes from address_ with no trailing CR and moves address_ along, so
  // consecutive reads need only one 'A'.
  void read_page(std::span<const std::uint8_t> bytes) {
    const std::size_t length = static_cast<std::size_t>(bytes[1] << 8 | bytes[2]);
    for (std::size_t index = 0; index < length; ++index, ++address_) {
      std::uint8_t byte = state_.flash[address_];
      // XOR with 0x5A makes the read-back differ from what was written at exactly that one byte
      // address.
      if (state_.corrupt_read_at == address_) byte ^= 0x5A;
      replies_.push_back(byte);
    }
  }

  FakeBootloaderState& state_;
  FakeClock& clock_;
  std::deque<std::uint8_t> replies_;
  // Byte address shared by 'B' and 'g'; 0 until an 'A' arrives, and never reset between commands.
  std::size_t address_ = 0;
  // 2 s until the flasher calls set_timeout; each timed-out read advances the clock by this much.
  std::chrono::milliseconds timeout_ = 2000ms;
  std::string name_ = "/dev/ttyACM1";
};

// A machine with a deck: its sketch port hands over to the bootloader after a 1200-baud touch.
struct FakeMachine {
  FakeClock clock;
  FakeBootloaderState bootloader;
  bool sketch_present = true;
  bool bootloader_present = false;
  bool sketch_held = false;  // another program has the sketch's port open
  bool bootloader_appears_after_touch = true;
  // Every open attempt as name@baud, failed ones included.
  std::vector<std::string> opens;

  // The lister, opener, clock and sleep all capture this, so flags set by a test and changes made
  // by an open are seen by later calls in the same run.
  FlashPorts ports() {
    return FlashPorts{
        [this]() -> Result<std::vector<platform::SerialPortInfo>> {
          // A port that is not USB is always listed, so the lister never returns only the deck's
          // ports.
          std::vector<platform::SerialPortInfo> listed = {{"/dev/ttyS0", false, 0, 0, false}};
          // Sketch and bootloader share vendor 0x2341 and differ in product, 0x8036 against
          // 0x0036.
          if (sketch_present) listed.push_back({"/dev/ttyACM0", true, 0x2341, 0x8036, false});
          if (bootloader_present) listed.push_back({"/dev/ttyACM1", true, 0x2341, 0x0036, false});
          return listed;
        },
        [this](std::string_view name, const platform::SerialSettings& settings)
            -> Result<std::unique_ptr<platform::SerialPort>> {
          opens.push_back(fmt::format("{}@{}", name, settings.baud));
          // Opening the sketch's port at any baud counts as the touch: unless the port is held,
          // the sketch disappears and the bootloader appears if bootloader_appears_after_touch
          // allows it.
          if (name == "/dev/ttyACM0") {
            if (sketch_held) return fail("Device or resource busy");
            sketch_present = false;
            bootloader_present = bootloader_appears_after_touch;
            return std::unique_ptr<platform::SerialPort>(new FakeBootloaderPort(bootloader, clock));
          }
          // Any other name opens onto the same bootloader state and clock, so even an unlisted
          // name succeeds.
          return std::unique_ptr<platform::SerialPort>(new FakeBootloaderPort(bootloader, clock));
        },
        [this] { return clock.now; },
        [this](std::chrono::milliseconds pause) { clock.now += pause; },
    };
  }
};

// Each byte is index * 31 + 7 truncated to 8 bits; index 0x85 gives 4130 mod 256 = 0x22.
FlashImage image_of(std::size_t size) {
  FlashImage image{"fw.hex", std::vector<std::uint8_t>(size)};
  for (std::size_t index = 0; index < size; ++index) image.bytes[index] = static_cast<std::uint8_t>(index * 31 + 7);
  return image;
}

struct FlashRun {
  Status outcome;
  std::vector<std::string> progress;
};

// Progress lines are stored as they come, so their order is the order the flasher reported them.
FlashRun run_flash(FakeMachine& machine, const FlashImage& image, const std::filesystem::path& data_folder) {
  FlashRun run;
  run.outcome = write_firmware(machine.ports(), image, [&](std::string_view line) { run.progress.emplace_back(line); },
                               data_folder);
  return run;
}

// Each test gets its own scratch data folder and a fresh machine.
class FlashTest : public ::testing::Test {
 protected:
  ScratchDir data_;
  FakeMachine machine_;
};

TEST_F(FlashTest, TouchesTheSketchWritesAndVerifies) {
  // An existing deck-sync.json lets the test see that flashing removes it.
  spit(data_.path() / "deck-sync.json", "{}");
  // 28116 of the 28672 bytes below 0x7000 is 98.06%, shown as 98%. That is 219.65 pages of 128
  // bytes, rounded up to 220 pages or 28160 bytes.
  const auto image = image_of(28'116);
  const auto run = run_flash(machine_, image, data_.path());
  ASSERT_TRUE(run.outcome) << run.outcome.error().render();
  EXPECT_EQ(run.progress, (std::vector<std::string>{
                              "fw.hex - 28116 bytes (98% of the 28672 available)",
                              "asking the sketch on /dev/ttyACM0 to hand over to the bootloader",
                              "bootloader on /dev/ttyACM1",
                              "the card's contents are no longer known - the next sync will rewrite every icon",
                              "writing 28160 bytes in 128-byte pages",
                              "verifying",
                              "done - the deck is restarting",
                          }));
  // The touch opens the sketch at 1200 baud; the bootloader is then driven at 57600.
  EXPECT_EQ(machine_.opens, (std::vector<std::string>{"/dev/ttyACM0@1200", "/dev/ttyACM1@57600"}));
  EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), machine_.bootloader.flash.begin()));
  // The 44 padding bytes of the last page, from 28116 to 28160, leave flash at 0xFF.
  EXPECT_EQ(machine_.bootloader.flash[28'116], 0xFF);
  // 28160 / 128 = 220 page writes.
  EXPECT_EQ(std::count(machine_.bootloader.commands.begin(), machine_.bootloader.commands.end(), "B"), 220);
  // Reads follow one another without new addresses: one address for all of them.
  EXPECT_EQ(std::count(machine_.bootloader.commands.begin(), machine_.bootloader.commands.end(), "A"), 221);
  // Removed together with the progress line saying the card's contents are no longer known.
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "deck-sync.json"));
}

TEST_F(FlashTest, AWaitingBootloaderIsUsedWithoutATouch) {
  // The bootloader is already listed, so the sketch's port is never opened.
  machine_.bootloader_present = true;
  const auto run = run_flash(machine_, image_of(300), data_.path());
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.progress[1], "bootloader already waiting on /dev/ttyACM1");
  EXPECT_EQ(machine_.opens, (std::vector<std::string>{"/dev/ttyACM1@57600"}));
}

struct PageSizeCase {
  std::vector<std::uint8_t> answer;
  std::string outcome;
};

TEST_F(FlashTest, PageSizeComesFromTheBootloader) {
  // A 300-byte image needs ceil(300 / size) pages. 'N' falls back to 128-byte pages, giving 3
  // pages or 384 bytes. 0x0100 is 256 bytes, giving 2 pages; 0x0040 is 64 bytes, giving 5 pages or
  // 320 bytes. 257 and 0 are refused, with the size in the message.
  const PageSizeCase cases[] = {
      {{'N'}, "writing 384 bytes in 128-byte pages"},
      {{'Y', 0x01, 0x00}, "writing 512 bytes in 256-byte pages"},
      {{'Y', 0x00, 0x40}, "writing 320 bytes in 64-byte pages"},
      {{'Y', 0x01, 0x01}, "bootloader reports an implausible page size of 257 bytes"},
      {{'Y', 0x00, 0x00}, "bootloader reports an implausible page size of 0 bytes"},
  };
  for (const auto& [answer, outcome] : cases) {
    // A fresh machine per case, so flash and commands from an earlier case don't carry over.
    FakeMachine machine;
    machine.bootloader_present = true;
    machine.bootloader.block_answer = answer;
    const auto run = run_flash(machine, image_of(300), data_.path());
    if (run.outcome) {
      // progress[3] comes after the size line, the waiting-bootloader line and the cache line.
      EXPECT_EQ(run.progress[3], outcome);
    } else {
      EXPECT_EQ(run.outcome.error().render(), outcome);
    }
  }
}

TEST_F(FlashTest, FailuresSayWhatWentWrongAndStillForgetTheCache) {
  struct Case {
    std::function<void(FakeMachine&)> arrange;
    std::string message;
  };
  // Silence is counted against the 7 identity bytes. The corrupted read is at 0x85, where image_of
  // wrote 0x22, and 0x22 ^ 0x5A is 0x78.
  const Case cases[] = {
      {[](FakeMachine& m) { m.bootloader.identity = "ARDUINO"; },
       "the device on this port is not a Korrimand bootloader (it identifies as ARDUINO)"},
      {[](FakeMachine& m) { m.bootloader.select_answer = '?'; }, "select device: bootloader answered [3F] instead of CR"},
      {[](FakeMachine& m) { m.bootloader.silent = true; }, "bootloader went quiet after 0 of 7 reply bytes"},
      {[](FakeMachine& m) { m.bootloader.corrupt_read_at = 0x85; }, "verify failed at 0x0085: wrote 22 but read back 78"},
  };
  for (const auto& [arrange, message] : cases) {
    FakeMachine machine;
    machine.bootloader_present = true;
    arrange(machine);
    // The cache file is recreated for each case, so each case shows it deleted even though the
    // flash fails.
    spit(data_.path() / "deck-sync.json", "{}");
    const auto run = run_flash(machine, image_of(300), data_.path());
    ASSERT_FALSE(run.outcome) << message;
    EXPECT_EQ(run.outcome.error().render(), message);
    // With the bootloader already present, each failure comes after it was found, and the cache is
    // gone all the same.
    EXPECT_FALSE(std::filesystem::exists(data_.path() / "deck-sync.json")) << message;
  }
}

TEST_F(FlashTest, AReplyMustBeCompleteWithinTwoSecondsOfTheCommand) {
  machine_.bootloader_present = true;
  machine_.bootloader.trickle = true;
  const auto run = run_flash(machine_, image_of(300), data_.path());
  // After the first byte at 1.9 s, only 100 ms of the 2 s remain, so the next read times out
  // instead of waiting another 1.9 s.
  ASSERT_FALSE(run.outcome);
  EXPECT_EQ(run.outcome.error().render(), "bootloader went quiet after 1 of 7 reply bytes");
  // The identification was sent at 0; the second byte would have come at 3.8 s.
  EXPECT_EQ(machine_.clock.now - std::chrono::steady_clock::time_point{}, 2000ms);
}

// The first machine lists neither sketch nor bootloader; the second has a sketch whose touch never
// brings a bootloader.
TEST_F(FlashTest, NoDeckAndNoBootloaderGiveUpAtTheirDeadlines) {
  machine_.sketch_present = false;
  auto run = run_flash(machine_, image_of(10), data_.path());
  ASSERT_FALSE(run.outcome);
  EXPECT_EQ(run.outcome.error().render(), "no deck found - is it plugged in, and has the daemon released the port?");

  FakeMachine vanishing;
  vanishing.bootloader_appears_after_touch = false;
  run = run_flash(vanishing, image_of(10), data_.path());
  ASSERT_FALSE(run.outcome);
  EXPECT_EQ(run.outcome.error().render(),
            "the bootloader never appeared - the deck may need unplugging and plugging back in");
  // Only sleeps and read timeouts move this clock, so 10.2 s is how long the flasher waited in
  // virtual time before giving up.
  EXPECT_EQ(vanishing.clock.now - std::chrono::steady_clock::time_point{}, 10'200ms);
}

TEST_F(FlashTest, AHeldSketchPortIsRetriedForThreeSeconds) {
  // Every open of the sketch's port fails as busy, so the touch never happens.
  machine_.sketch_held = true;
  spit(data_.path() / "deck-sync.json", "{}");
  const auto run = run_flash(machine_, image_of(10), data_.path());
  ASSERT_FALSE(run.outcome);
  EXPECT_EQ(run.outcome.error().render(),
            "opening /dev/ttyACM0 at 1200 baud - is something else holding it?: Device or resource busy");
  // 16 attempts are recorded before the error is returned.
  EXPECT_EQ(machine_.opens.size(), 16u);
  // The bootloader was never found, so the card's contents are still known.
  EXPECT_TRUE(std::filesystem::exists(data_.path() / "deck-sync.json"));
}

// load_flash_image checks existence, then size, then content, and names the file in each error.
TEST(FlashImageTest, UserFilesAreCheckedBeforeTheyAreRead) {
  ScratchDir dir;
  const auto missing = dir.path() / "missing.hex";
  auto image = load_flash_image(missing);
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().render(), "reading " + missing.string() + ": " + test::missing_file_words());

  const auto huge = dir.path() / "huge.hex";
  // One byte over 1 MiB is refused on size alone, before any record is parsed.
  spit(huge, std::string(1'048'577, ':'));
  image = load_flash_image(huge);
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().render(), huge.string() + " is 1048577 bytes - that is not an Intel HEX file");

  const auto broken = dir.path() / "broken.hex";
  spit(broken, "\n\nnot a record\n");
  image = load_flash_image(broken);
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().render(), "in " + broken.string() + ": line 3: a record must start with ':'");

  const auto good = dir.path() / "good.hex";
  // One 2-byte record at address 0 whose bytes sum to 0x102, hence checksum 0xFE, then the end
  // record; CRLF endings are accepted.
  spit(good, ":0200000001FFFE\r\n:00000001FF\r\n");
  image = load_flash_image(good);
  ASSERT_TRUE(image);
  // The label is the path as given.
  EXPECT_EQ(image->label, good.string());
  EXPECT_EQ(image->bytes, (std::vector<std::uint8_t>{0x01, 0xFF}));
}

}  // namespace
}  // namespace korrimand
