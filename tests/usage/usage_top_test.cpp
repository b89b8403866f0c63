// `usage top` on a fixture log: the report byte for byte, and what changes without the profile.

#include "usage/usage_top.h"

#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include "profile/profile_json.h"
#include "usage/usage_fixture.h"

namespace korrimand::usage {
namespace {


// usage_top returns lines without line feeds; joining them and adding a final one gives text in
// the fixture report's form.
std::string joined(const std::vector<std::string>& lines) { return fmt::format("{}\n", fmt::join(lines, "\n")); }

TEST(UsageTop, ReportsTheEvidenceTheLikelyTilesWhatFollowsAndWhatNeverWasPressed) {
  const auto profile = profile_from_json(test::dev_profile_json);
  ASSERT_TRUE(profile) << profile.error().render();
  // The profile supplies the labels, trimmed as " DEPLOY " shows, and the never-pressed line.
  // Damaged lines, holds, app records and other profiles' taps do not count toward the 31.
  EXPECT_EQ(joined(usage_top("dev", &*profile, test::dev_usage_log(test::fixture_now), test::fixture_now)), test::dev_report);
}

TEST(UsageTop, WithoutTheProfileTilesAreNamedByPosition) {
  // Tiles are named by 1-based page and tile number, and the never-pressed line is dropped, since
  // only the profile lists the tiles that were never pressed.
  EXPECT_EQ(joined(usage_top("dev", nullptr, test::dev_usage_log(test::fixture_now), test::fixture_now)),
            "dev: 31 presses of evidence\n"
            "   41.1%  p1t2\n"
            "   41.1%  p1t1\n"
            "    8.1%  p1t3\n"
            "    6.5%  p1t4\n"
            "    3.2%  p2t6\n"
            "what tends to follow what:\n"
            "  after p1t2 -> no clear next\n"
            "  after p1t1 -> p1t2 (71%)\n"
            "  after p1t3 -> no clear next\n"
            "  after p1t4 -> no clear next\n");
}

TEST(UsageTop, SaysWhenNothingWasRecorded) {
  const auto profile = profile_from_json(test::dev_profile_json);
  ASSERT_TRUE(profile);
  // The same single line comes back for an empty log, for a profile with no taps in the log, and
  // for a log holding only holds.
  EXPECT_EQ(usage_top("dev", &*profile, "", test::fixture_now), std::vector<std::string>{"nothing recorded for dev yet"});
  EXPECT_EQ(usage_top("ghost", nullptr, test::dev_usage_log(test::fixture_now), test::fixture_now),
            std::vector<std::string>{"nothing recorded for ghost yet"});
  EXPECT_EQ(usage_top("dev", &*profile, test::press_line(test::fixture_now, "dev", 0, 4, "hold"), test::fixture_now),
            std::vector<std::string>{"nothing recorded for dev yet"})
      << "holds are not learned from";
}

}  // namespace
}  // namespace korrimand::usage
