// The store a tick builds: every reading under its key, optional ones only when known, toggles on
// top; the display form of a value; histories bounded at 64.

#include "readings/state_store.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

// Published readings live under system_key_prefix followed by a dotted suffix; this rebuilds the
// full key from the suffix a test lists.
std::string reading_key(std::string_view suffix) { return std::string(system_key_prefix) + std::string(suffix); }

TEST(DisplayValue, NumbersTruthsAndTexts) {
  struct Case {
    StateValue value;
    std::string shown;
  };
  const Case cases[] = {
      {42.0, "42"},        {3.0, "3"},          {42.5, "42.5"},         {42.57, "42.6"},
      {-7.0, "-7"},        {-0.0, "0"},         {0.04, "0.0"},          {1e15, "1000000000000000"},
      {true, "on"},        {false, "off"},      {std::string("n/a"), "n/a"}, {std::string(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(display_value(c.value), c.shown) << c.shown;
}

// Default readings must still yield all twelve always-present keys, each as the number 0.0.
TEST(StateStore, TheFirstTickPublishesEveryReadingAsZeroAndNoOptionalOnes) {
  const auto store = publish_readings(FastReadings{}, SlowReadings{});
  const char* const always[] = {"cpu.usage",  "memory.usage", "memory.used", "memory.total", "net.down",
                                "net.up",     "disk.busy",    "disk.read",   "disk.write",   "disk.free",
                                "disk.total", "uptime.hours"};
  for (const auto* suffix : always) {
    const auto found = store.find(reading_key(suffix));
    ASSERT_NE(found, store.end()) << suffix;
    EXPECT_EQ(found->second, StateValue(0.0)) << suffix;
  }
  // The count proves that unset optional readings are left out, not published as zero.
  EXPECT_EQ(store.size(), std::size(always));  // no disk.used, gpu, temperature, battery
}

// Integer readings are published as doubles: 4000000000 stays exact. The optional ones appear once
// they hold a value.
TEST(StateStore, KnownOptionalReadingsAndTheirKinds) {
  FastReadings fast;
  fast.cpu_usage = 17;
  fast.disk_read = 4'000'000'000u;
  fast.gpu_usage = 12.5;
  fast.temperature = 48.25;
  SlowReadings slow;
  slow.disk_used = 62.5;
  slow.battery_percent = 80;
  slow.battery_status = "charging";
  slow.uptime_hours = 2.75;
  const auto store = publish_readings(fast, slow);
  const std::pair<const char*, StateValue> expected[] = {
      {"cpu.usage", 17.0},       {"disk.read", 4'000'000'000.0}, {"gpu.usage", 12.5},
      {"temperature", 48.25},    {"disk.used", 62.5},            {"battery.percent", 80.0},
      {"battery.status", std::string("charging")},               {"uptime.hours", 2.75},
  };
  for (const auto& [suffix, value] : expected) {
    const auto found = store.find(reading_key(suffix));
    ASSERT_NE(found, store.end()) << suffix;
    EXPECT_EQ(found->second, value) << suffix;
  }
  // Twelve always-present keys plus five optional ones: gpu.usage, temperature, disk.used,
  // battery.percent and battery.status.
  EXPECT_EQ(store.size(), 17u);
}

// Every toggle named in the used set gets a key, false unless the map holds true. Map entries
// appear even when no tile uses them, and the readings stay in the same store.
TEST(StateStore, TogglesUsedByTilesAreFalseUnlessTheMapSaysOtherwise) {
  const std::set<std::string> used = {"focus", "mute"};
  const std::map<std::string, bool, std::less<>> toggles = {{"mute", true}, {"night", true}, {"focus", false}};
  const auto store = build_state_store(FastReadings{}, SlowReadings{}, used, toggles);
  EXPECT_EQ(store.at("focus"), StateValue(false));
  EXPECT_EQ(store.at("mute"), StateValue(true));
  EXPECT_EQ(store.at("night"), StateValue(true));  // on in the map though no tile uses it
  // With an empty map, every used toggle falls back to false.
  EXPECT_EQ(build_state_store(FastReadings{}, SlowReadings{}, used, {}).at("mute"), StateValue(false));
  EXPECT_TRUE(store.contains(reading_key("cpu.usage")));
}

// Over 70 ticks only ticks 7 to 70 remain for "n". "late" starts at tick 61, so it holds ten
// values, 61/4 = 15.25 up to 70/4 = 17.5. Keys that vanish or appear late keep their own
// histories.
TEST(Histories, KeepTheLast64NumbersOldestFirst) {
  Histories histories;
  for (int tick = 1; tick <= 70; ++tick) {
    StateStore store = {{"n", double(tick)}, {"flag", true}, {"label", std::string("x")}};
    if (tick > 60) store.emplace("late", double(tick) / 4);
    append_histories(histories, store);
  }
  // The truth and text values get no history, which leaves only "n" and "late".
  ASSERT_EQ(histories.size(), 2u);  // numbers only
  std::vector<float> last64;
  for (int tick = 7; tick <= 70; ++tick) last64.push_back(static_cast<float>(tick));
  EXPECT_EQ(history_values(histories.at("n")), last64);
  EXPECT_EQ(history_values(histories.at("late")), (std::vector<float>{15.25f, 15.5f, 15.75f, 16, 16.25f, 16.5f, 16.75f, 17, 17.25f, 17.5f}));
}

// A history stores floats, so 0.1 compares equal only as 0.1f. An empty history yields no values.
TEST(Histories, ValuesAreStoredAsFloats) {
  History history;
  append_value(history, static_cast<float>(0.1));
  EXPECT_EQ(history_values(history), std::vector<float>{0.1f});
  EXPECT_TRUE(history_values(History{}).empty());
}

}  // namespace
}  // namespace korrimand
