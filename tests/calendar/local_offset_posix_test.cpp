// Local times across a change of daylight saving, with the PC in Berlin.

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "calendar/ics.h"
#include "platform/system.h"
#include "support/scoped_variable.h"
#include "support/utc_time.h"

namespace korrimand::calendar {
namespace {

class InBerlin : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "tzdata is needed";
    zone_.emplace("TZ", "Europe/Berlin");
    tzset();
  }
  void TearDown() override {
    zone_.reset();
    tzset();
  }
  std::optional<test::ScopedVariable> zone_;
};

std::string berlin_test_utc(std::int64_t seconds) { return test::utc_text(seconds, test::UtcLayout::short_day); }

TEST_F(InBerlin, EachOccurrenceTakesTheOffsetOfItsOwnDate) {
  // Summer time begins on Sunday 30 March 2025: a weekly 10:00 meeting moves from 09:00 to 08:00 UTC.
  constexpr std::int64_t now = 1742450400;  // Thursday 2025-03-20 06:00 UTC
  const auto events = parse_calendar(
      "BEGIN:VEVENT\nSUMMARY:weekly\nDTSTART;TZID=Europe/Berlin:20250317T100000\n"
      "DTEND;TZID=Europe/Berlin:20250317T103000\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n"
      "BEGIN:VEVENT\nSUMMARY:once\nDTSTART:20250401T100000\nEND:VEVENT\n",
      now, platform::local_offset_at);
  std::vector<std::string> found;
  for (const auto& event : events) {
    found.push_back(fmt::format("{} {}-{}", event.text->title, berlin_test_utc(event.start), berlin_test_utc(event.end).substr(6)));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"weekly 03-24 09:00-09:30", "weekly 03-31 08:00-08:30",
                                             "once 04-01 08:00-08:30"}));
}

TEST_F(InBerlin, TheOffsetFollowsTheZonesRules) {
  EXPECT_EQ(platform::local_offset_at(1735732800), 3600) << "2025-01-01 12:00";
  EXPECT_EQ(platform::local_offset_at(1751371200), 7200) << "2025-07-01 12:00";
  EXPECT_EQ(platform::local_offset_at(253402257599), 3600) << "9999-12-31 11:59:59";
}

}  // namespace
}  // namespace korrimand::calendar
