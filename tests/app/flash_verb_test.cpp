// The flash verb's hand-off to a running daemon, with the program as a process and a daemon
// stand-in on the hand-off socket. The direct path runs against the virtual deck in
// tests/firmware/flash_end_to_end_test.cpp.

#include <gtest/gtest.h>


#include "support/built_paths.h"
#include "support/fake_daemon.h"
#include "support/process.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using test::FakeDaemon;
using test::ProcessOptions;
using test::run_process;
using test::ScratchDir;
using test::slurp;
using test::spit;
using test::without_stamps;

std::string flash_request() {
  const std::string name = "KorrimandFlashNow";
  return std::string{1, static_cast<char>(name.size()), 0, 0, 0} + name;
}

class FlashHandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "run" / "korrimand");
    std::filesystem::permissions(dir_.path() / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::filesystem::permissions(dir_.path() / "run" / "korrimand", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    spit(data("profiles") / "default.json", "{}");
    spit(data("profiles") / "vever_bg.png", "");
    daemon_.emplace(dir_.path() / "run" / "korrimand" / "daemon.sock", 8);
  }

  // Every run uses this folder as APPDATA and strips the time stamps from output. The binary can
  // be swapped for the build that carries no firmware image.
  test::ProcessResult run(std::vector<std::string> args, const char* binary = test::built::program) {
    args.insert(args.begin(), binary);
    ProcessOptions options;
    options.env.emplace("APPDATA", dir_.path().string());
    options.env.emplace("XDG_RUNTIME_DIR", (dir_.path() / "run").string());
    auto result = run_process(args, options);
    result.out = without_stamps(result.out);
    return result;
  }

  std::filesystem::path data(const char* name) const { return dir_.path() / "Korrimand" / name; }

  ScratchDir dir_;
  std::optional<FakeDaemon> daemon_;
};

struct HandoffCase {
  std::string name;
  std::vector<std::string> args;
  std::optional<std::string> deck_device;  // the daemon's record of the deck
  std::string output;
  bool posted;
  std::optional<std::string> request_file;  // deck-flash.txt afterwards
};

// The daemon's version record is compared loosely: " 00.2.1 \r\n\n" still counts as 0.2.1. A
// record with a second line counts as not current. A refused case keeps "stale.hex". Flashing the
// carried image removes deck-flash.txt, and a named file replaces its text with that name.
TEST_F(FlashHandoffTest, TheDaemonFlashesUnlessItsDeckAlreadyRunsTheCarriedFirmware) {
  const std::string asked_carried = "asked the running deck daemon to flash firmware 0.2.1; watch its tray balloon\n";
  const HandoffCase cases[] = {
      {"current", {"flash"}, "0.2.1\n", "deck already runs firmware 0.2.1; use --force to write it anyway\n", false, "stale.hex"},
      {"current_padded", {"flash"}, " 00.2.1 \r\n\n", "deck already runs firmware 0.2.1; use --force to write it anyway\n", false,
       "stale.hex"},
      {"current_but_refused", {"flash"}, "0.2.1\nthe deck speaks protocol 2\n", asked_carried, true, std::nullopt},
      {"older", {"flash"}, "0.1.9\n", asked_carried, true, std::nullopt},
      {"unknown", {"flash"}, std::nullopt, asked_carried, true, std::nullopt},
      {"forced", {"flash", "--force"}, "0.2.1\n", asked_carried, true, std::nullopt},
      {"file", {"flash", "new fw.hex"}, "0.2.1\n", "asked the running deck daemon to flash new fw.hex; watch its tray balloon\n", true,
       "new fw.hex"},
  };
  for (const auto& [name, args, deck_device, output, posted, request_file] : cases) {
    // Reset per case: the "unknown" case needs no record left over, and a fresh "stale.hex" shows
    // whether the run touched the request file.
    std::filesystem::remove(data("deck-device.txt"));
    if (deck_device) spit(data("deck-device.txt"), *deck_device);
    spit(data("deck-flash.txt"), "stale.hex");
    const auto result = run(args);
    EXPECT_EQ(result.exit_code, 0) << name;
    EXPECT_EQ(result.out, output) << name;
    // Waits up to 200 ms. When nothing should be posted, the message must be absent rather than
    // just late.
    const auto message = daemon_->next_message(false, 200ms);
    EXPECT_EQ(message, posted ? std::optional(flash_request()) : std::nullopt) << name;
    EXPECT_EQ(slurp(data("deck-flash.txt")), request_file) << name;
  }
}

// Without a carried image, a bare `flash` fails with exit 1, posts nothing and leaves
// deck-flash.txt untouched.
TEST_F(FlashHandoffTest, ABuildWithoutAnImageAsksTheDaemonForNothing) {
  spit(data("deck-flash.txt"), "stale.hex");
  const auto result = run({"flash"}, test::built::program_without_firmware);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out,
            "error: this build of Korrimand carries no firmware image - name a .hex file: korrimand flash firmware.hex\n");
  EXPECT_EQ(daemon_->next_message(false, 200ms), std::nullopt);
  EXPECT_EQ(slurp(data("deck-flash.txt")), "stale.hex");

  // A file of the user's own still goes to the daemon.
  EXPECT_EQ(run({"flash", "mine.hex"}, test::built::program_without_firmware).exit_code, 0);
  EXPECT_EQ(daemon_->next_message(false, 200ms), flash_request());
  EXPECT_EQ(slurp(data("deck-flash.txt")), "mine.hex");
}

}  // namespace
}  // namespace korrimand
