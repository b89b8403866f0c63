/*
 * Checks the wording that describe_cond gives each condition kind, including how a state condition
 * picks between on/off, between, at least and at most, and how nested all, any and not combine.
 */
#include "profile/describe_cond.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

// Builds a state condition on key cpu from the three optional fields, so each case varies only
// those.
Cond state(std::optional<bool> is, std::optional<double> at_least, std::optional<double> at_most) {
  return Cond{.type = CondType::state, .key = "cpu", .is = is, .at_least = at_least, .at_most = at_most};
}

TEST(DescribeCond, WordsEveryKindOfCondition) {
  const Cond app{.type = CondType::app_is, .app = "code.exe"};
  const Cond title{.type = CondType::title_contains, .text = "Zoom"};
  // Per these cases, is wins over the bounds, and a state with nothing set reads as on; numbers
  // print in plain decimal with no exponent or trailing zeros, so 1e20 gives twenty-one digits and
  // 2.0 gives 2.
  const std::pair<Cond, const char*> cases[] = {
      {Cond{.type = CondType::meeting_within, .minutes = 5}, "meeting within 5m"},
      {title, "title contains Zoom"},
      {app, "app is code.exe"},
      {state(false, 1, 2), "cpu is off"},
      {state(true, 1, 2), "cpu is on"},
      {state(std::nullopt, 20, 80.5), "cpu between 20 and 80.5"},
      {state(std::nullopt, 1.5, std::nullopt), "cpu at least 1.5"},
      {state(std::nullopt, std::nullopt, 2.0), "cpu at most 2"},
      {state(std::nullopt, std::nullopt, std::nullopt), "cpu is on"},
      {state(std::nullopt, 1e20, 0.0000001), "cpu between 100000000000000000000 and 0.0000001"},
      {state(std::nullopt, -0.25, std::nullopt), "cpu at least -0.25"},
      {Cond{.type = CondType::time_between, .from = "22:30", .to = "06:00"}, "between 22:30 and 06:00"},
      {Cond{.type = CondType::field, .field = "app", .field_is = "x", .contains = "y"}, "app is x"},
      {Cond{.type = CondType::field, .field = "app", .contains = "y"}, "app contains y"},
      {Cond{.type = CondType::field, .field = "app"}, "has app"},
      {Cond{.type = CondType::all, .conditions = {app, title}}, "app is code.exe and title contains Zoom"},
      {Cond{.type = CondType::any, .conditions = {app, title}}, "app is code.exe or title contains Zoom"},
      {Cond{.type = CondType::all}, "nothing"},
      {Cond{.type = CondType::any}, "nothing"},
      {Cond{.type = CondType::not_, .condition = app}, "not (app is code.exe)"},
      {Cond{.type = CondType::all,
            .conditions = {Cond{.type = CondType::any, .conditions = {app, title}},
                           Cond{.type = CondType::not_, .condition = title}}},
       "app is code.exe or title contains Zoom and not (title contains Zoom)"},
  };
  // A field condition prefers is over contains, and an empty all or any reads as nothing; nested
  // groups are joined without brackets, and only not wraps its operand.
  for (const auto& [cond, text] : cases) EXPECT_EQ(describe_cond(cond), text);
}

}  // namespace
}  // namespace korrimand
