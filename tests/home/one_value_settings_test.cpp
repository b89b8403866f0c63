/*
 * Tests the parsers and the process-wide store for four one-value settings: brightness,
 * notifications, the hold mark and the usage log. The read_ functions turn optional file text into
 * values, with defaults. The setters clamp, store and write under APPDATA's Korrimand folder.
 * load_one_value_settings rereads every file from a given folder.
 */
#include "home/one_value_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/environment.h"
#include "support/process.h"

namespace korrimand {
namespace {

using test::ScratchDir;
using test::slurp;
using test::spit;

struct BrightnessCase {
  std::optional<std::string_view> text;
  int expected;
};

TEST(OneValueSettingsTest, BrightnessReadRule) {
  // Brightness allows a leading plus sign and surrounding whitespace. Values from 0 to 255 are
  // clamped to 100. Anything else, including 256, negatives, hex, inner spaces and overflow, reads
  // as 0.
  const BrightnessCase cases[] = {
      {std::nullopt, 0}, {"", 0},     {"42", 42},   {" 42\n", 42}, {"250", 100}, {"255", 100}, {"256", 0},
      {"-1", 0},         {"ten", 0},  {"4 2", 0},   {"+7", 7},     {"0x10", 0},  {"100", 100}, {"\x01\xff", 0},
      {"99999999999999999999", 0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(read_brightness(text), expected) << (text ? *text : "<missing>");
  }
}

struct NotifyCase {
  std::optional<std::string_view> text;
  NotifySetting expected;
};

TEST(OneValueSettingsTest, NotifyReadRule) {
  // The first word turns notifications off only when it is exactly "0". The second word is a count
  // clamped to 1..10; it falls back to 2 when missing or unreadable ("five", "256"). Words after
  // the second are ignored.
  const NotifyCase cases[] = {
      {std::nullopt, {true, 2}}, {"", {true, 2}},         {"1", {true, 2}},     {"1 0", {true, 1}},
      {"0 30", {false, 10}},     {"0", {false, 2}},       {"yes 5", {true, 5}}, {"1 256", {true, 2}},
      {"1 five", {true, 2}},     {"\t0\n 4 9", {false, 4}}, {"00 3", {true, 3}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(read_notify(text), expected) << (text ? *text : "<missing>");
  }
}

TEST(OneValueSettingsTest, HoldMarkIsOnUnlessExactlyZero) {
  EXPECT_TRUE(read_hold_mark(std::nullopt));
  EXPECT_TRUE(read_hold_mark("1"));
  EXPECT_TRUE(read_hold_mark("off"));
  EXPECT_TRUE(read_hold_mark("00"));
  EXPECT_FALSE(read_hold_mark("0"));
  EXPECT_FALSE(read_hold_mark(" 0\r\n"));
}

TEST(OneValueSettingsTest, UsageIsOnOnlyForExactlyOne) {
  EXPECT_FALSE(read_usage_switch(std::nullopt));
  EXPECT_FALSE(read_usage_switch("yes"));
  EXPECT_FALSE(read_usage_switch("11"));
  EXPECT_FALSE(read_usage_switch("1 1"));
  EXPECT_TRUE(read_usage_switch("1"));
  EXPECT_TRUE(read_usage_switch("\n1\n"));
}

class SettingsFilesTest : public ::testing::Test {
 protected:
  // Points APPDATA at the scratch folder so the setters write into dir_/Korrimand. The old value
  // is kept so TearDown can restore it.
  void SetUp() override {
    appdata_ = test::environment("APPDATA");
    test::set_environment("APPDATA", dir_.path().string());
  }
  void TearDown() override {
    // The settings are the process's: the tests after these, in the same process, find the defaults.
    const ScratchDir empty;
    load_one_value_settings(empty.path());
    reload_notifications(empty.path());
    test::set_environment("APPDATA", appdata_);
  }
  std::filesystem::path file(const char* name) const { return dir_.path() / "Korrimand" / name; }

  ScratchDir dir_;
  std::optional<std::string> appdata_;
};

TEST_F(SettingsFilesTest, SettersStoreTheValueAndWriteTheirFiles) {
  // Setters clamp the same way the readers do: 140 is stored and written as 100, a count of 0 as
  // 1, and 30 as 10.
  EXPECT_TRUE(set_brightness(140));
  EXPECT_EQ(brightness(), 100);
  EXPECT_EQ(slurp(file("deck-brightness.txt")), "100");
  EXPECT_TRUE(set_notifications(true, 0));
  EXPECT_EQ(notifications(), (NotifySetting{true, 1}));
  EXPECT_EQ(slurp(file("deck-notify.txt")), "1 1");
  EXPECT_TRUE(set_notifications(false, 30));
  EXPECT_EQ(slurp(file("deck-notify.txt")), "0 10");
  EXPECT_TRUE(set_hold_mark(false));
  EXPECT_EQ(slurp(file("deck-holdhint.txt")), "0");
  EXPECT_TRUE(set_usage_log(true));
  EXPECT_EQ(slurp(file("deck-usage.txt")), "1");
}

TEST_F(SettingsFilesTest, LoadReadsEveryFileAndWhatWasWrittenReadsBack) {
  spit(file("deck-brightness.txt"), " 42\n");
  spit(file("deck-holdhint.txt"), "0");
  spit(file("deck-notify.txt"), "0 30");
  spit(file("deck-usage.txt"), "1");
  load_one_value_settings(dir_.path() / "Korrimand");
  EXPECT_EQ(brightness(), 42);
  EXPECT_FALSE(hold_mark());
  EXPECT_EQ(notifications(), (NotifySetting{false, 10}));
  EXPECT_TRUE(usage_log_on());

  // Once the folder is gone, loading resets every setting to the default that a missing file reads
  // as.
  std::filesystem::remove_all(dir_.path() / "Korrimand");
  load_one_value_settings(dir_.path() / "Korrimand");
  EXPECT_EQ(brightness(), 0);
  EXPECT_TRUE(hold_mark());
  EXPECT_EQ(notifications(), (NotifySetting{true, 2}));
  EXPECT_FALSE(usage_log_on());
}

}  // namespace
}  // namespace korrimand
