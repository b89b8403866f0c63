/*
 * Checks parse_options on argument lists: the defaults it gives with no arguments, that each
 * option lands in its field of Options or of its DeckIdentity, and the exact text of each refusal.
 * Errors about the command line itself carry the usage text after the reason, while errors about a
 * value's format carry only the reason.
 */
#include "vdeck/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/utf8_path.h"
#include "vdeck/fault_command.h"

namespace korrimand::vdeck {
namespace {

// Takes the arguments by value so each test can pass a braced list of literals.
Result<Options> parse(std::vector<std::string_view> args) { return parse_options(args); }

TEST(VirtualDeckOptions, DefaultsStandForTheBoard) {
  auto options = parse({});
  ASSERT_TRUE(options) << options.error().render();
  EXPECT_EQ(options->name, "vdeck");
  EXPECT_EQ(options->card, std::nullopt);
  EXPECT_EQ(options->identity.firmware, (Version{0, 2, 1}));
  EXPECT_EQ(options->identity.panel_id, 0x9341);
  EXPECT_EQ(options->baud, 0u);
}

TEST(VirtualDeckOptions, EveryOptionSetsItsField) {
  // An absolute path of this system ("/tmp/card" is not one on Windows) is kept as it is.
  const std::filesystem::path card = std::filesystem::temp_directory_path() / "card";
  // Passed as UTF-8 text and expected back as the same path in card.
  const std::string card_text = utf8_of(card);
  // unit-id is read as hex without a 0x prefix, panel-id with one, and the touch model's origins
  // may be negative.
  auto options = parse({"--name", "bench-1", "--card", card_text, "--panel-id", "0x1234", "--panel-size", "480x320",
                        "--free-ram", "900", "--firmware", "1.4.2", "--unit-id", "DEADBEEF", "--protocol", "2", "--baud",
                        "57600", "--turnaround-ms", "3", "--touch-model", "-40,1365,200,1170"});
  ASSERT_TRUE(options) << options.error().render();
  EXPECT_EQ(options->name, "bench-1");
  EXPECT_EQ(options->card, card);
  const DeckIdentity& id = options->identity;
  EXPECT_EQ(id.panel_id, 0x1234);
  EXPECT_EQ(id.width, 480);
  EXPECT_EQ(id.height, 320);
  EXPECT_EQ(id.free_ram, 900);
  EXPECT_EQ(id.firmware, (Version{1, 4, 2}));
  EXPECT_EQ(id.unit_id, 0xDEADBEEFu);
  EXPECT_EQ(id.protocol, 2);
  EXPECT_EQ(options->baud, 57600u);
  EXPECT_EQ(options->turnaround_ms, 3u);
  ASSERT_TRUE(options->touch_model.has_value());
  EXPECT_EQ(options->touch_model->x_origin, -40);
  EXPECT_EQ(options->touch_model->x_multiplier, 1365);
  EXPECT_EQ(options->touch_model->y_origin, 200);
  EXPECT_EQ(options->touch_model->y_multiplier, 1170);
}

TEST(VirtualDeckOptions, RefusalsSayWhy) {
  const std::string usage = usage_text();
  const struct {
    std::vector<std::string_view> args;
    std::string reason;
  } cases[] = {
      {{"--baud"}, "--baud needs a value (or unknown option)\n" + usage},
      {{"--colour", "red"}, "unknown option --colour\n" + usage},
      {{"--firmware", "1.2"}, "firmware version must be X.Y.Z, not \"1.2\""},
      {{"--firmware", "1.2.300"}, "firmware version must be X.Y.Z, not \"1.2.300\""},
      {{"--panel-size", "480"}, "--panel-size must be WxH, such as 320x240"},
      {{"--free-ram", "70000"}, "--free-ram must be a number up to 65535, not \"70000\""},
      {{"--name", "../up"}, "../up is not a usable name (letters, digits, - _ .)"},
      {{"--touch-model", "89,1614,171"}, "a touch model is four numbers: x origin, x multiplier, y origin, y multiplier"},
      {{"--touch-model", "89,1614,-40000,1367"}, "the y origin must be a number from -32768 to 32767, not \"-40000\""},
      {{"--touch-model", "89,-1,171,1367"}, "the x multiplier must be a number up to 65535, not \"-1\""},
  };
  // Firmware 1.2.300 is refused while 1.4.2 is taken, so a part can be too large. Touch-model
  // origins must fit from -32768 to 32767 and multipliers up to 65535, with -1 refused.
  for (const auto& [args, reason] : cases) {
    auto options = parse(args);
    ASSERT_FALSE(options) << reason;
    EXPECT_EQ(options.error().render(), reason);
  }
}

// Refusals of a fault command render fault_syntax, so finding it in the usage text keeps both
// describing the command the same way.
TEST(VirtualDeckOptions, TheUsageListsTheFaultsAsTheCommandReadsThem) {
  EXPECT_NE(usage_text().find(fault_syntax), std::string::npos);
}

}  // namespace
}  // namespace korrimand::vdeck
