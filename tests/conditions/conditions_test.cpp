// Every condition type over a context of the test's own, with the cases where a reading is missing
// or malformed.

#include "conditions/conditions.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

Cond between(std::string from, std::string to) {
  return Cond{.type = CondType::time_between, .from = std::move(from), .to = std::move(to)};
}
Cond state_of(std::string key) { return Cond{.type = CondType::state, .key = std::move(key)}; }
// not_ holds its single inner condition in a Box, so conditions can nest to any depth.
Cond negated(Cond inner) { return Cond{.type = CondType::not_, .condition = Box<Cond>(std::move(inner))}; }
Cond group(CondType type, std::vector<Cond> parts) { return Cond{.type = type, .conditions = std::move(parts)}; }
// Empty is and contains mean unset; with both unset the condition asks only that the event has the
// field.
Cond field(std::string name, std::string is = {}, std::string contains = {}) {
  return Cond{.type = CondType::field, .field = std::move(name), .field_is = std::move(is), .contains = std::move(contains)};
}

// Minutes since midnight, e.g. at(23, 15) = 23 * 60 + 15 = 1395, the unit
// CondContext::minute_of_day uses.
int at(int hour, int minute) { return hour * 60 + minute; }

// The window includes from and excludes to: 9:00-17:00 holds at 9:00 but not at 17:00. When from
// is later than to it wraps past midnight, so 22:00-06:30 holds at 23:15 and 06:29 but not at
// 06:30 or 12:00. Equal ends hold nowhere. Spaces and a plus sign are read (" +9 : 05 " is 9:05).
// A dot, hour 24, minute 60, a negative hour, a missing minute or an hour too large to read makes
// the whole condition false.
TEST(TimeBetween, EqualTimesNeverHoldAndAWindowMayCrossMidnight) {
  const struct {
    Cond cond;
    int minute;
    bool holds;
  } cases[] = {
      {between("22:00", "06:30"), at(23, 15), true},  {between("22:00", "06:30"), at(6, 29), true},
      {between("22:00", "06:30"), at(6, 30), false},  {between("22:00", "06:30"), at(12, 0), false},
      {between("22:00", "06:30"), at(22, 0), true},   {between("9:00", "9:00"), at(9, 0), false},
      {between("9:00", "17:00"), at(9, 0), true},     {between("9:00", "17:00"), at(17, 0), false},
      {between(" +9 : 05 ", "10:00"), at(9, 5), true}, {between("9.30", "10:00"), at(9, 45), false},
      {between("24:00", "10:00"), at(9, 45), false},  {between("9:60", "10:00"), at(9, 45), false},
      {between("-1:00", "10:00"), at(9, 45), false},  {between("9:", "10:00"), at(9, 45), false},
      {between("99999999999:00", "10:00"), at(9, 45), false},
  };
  for (const auto& [cond, minute, holds] : cases) {
    const CondContext context{.minute_of_day = minute};
    EXPECT_EQ(eval_cond(cond, context), holds) << cond.from << "-" << cond.to << " at " << minute;
  }
  // An unreadable bound is an ordinary false, not an error, so a surrounding not still flips it to
  // true.
  EXPECT_TRUE(eval_cond(negated(between("9.30", "10:00")), CondContext{.minute_of_day = at(9, 45)}))
      << "a time that does not read is false before the not";
}

// With neither is nor bounds, a state holds by its truth: a nonzero number, non-empty text or a
// true boolean; a missing key is false. is compares that truth, so mute at 0.0 with is false
// holds, but a missing key stays false even then. at_least and at_most include their ends and
// apply to numbers only; "n/a" and a boolean fail any bound. When is is set the bounds are not
// read, so cpu 55 with is true and at_most 10 still holds.
TEST(StateCondition, TruthBoundsAndIsOnNumbersTextsAndBooleans) {
  const StateStore states{{"mute", 0.0}, {"name", std::string("Ada")}, {"empty", std::string()},
                          {"night", true}, {"cpu", 55.0}, {"load", std::string("n/a")}};
  // Copies the condition, lets a lambda set its optional fields, and returns it, so each case can
  // be built inline in the array.
  const auto with = [](Cond cond, auto change) {
    change(cond);
    return cond;
  };
  const struct {
    Cond cond;
    bool holds;
  } cases[] = {
      {state_of("mute"), false},
      {state_of("name"), true},
      {state_of("empty"), false},
      {state_of("night"), true},
      {state_of("missing"), false},
      {with(state_of("mute"), [](Cond& c) { c.is = false; }), true},
      {with(state_of("night"), [](Cond& c) { c.is = true; }), true},
      {with(state_of("missing"), [](Cond& c) { c.is = false; }), false},
      {with(state_of("cpu"), [](Cond& c) { c.at_least = 50; }), true},
      {with(state_of("cpu"), [](Cond& c) { c.at_least = 55; c.at_most = 55; }), true},
      {with(state_of("cpu"), [](Cond& c) { c.at_most = 50; }), false},
      {with(state_of("load"), [](Cond& c) { c.at_least = 50; }), false},
      {with(state_of("night"), [](Cond& c) { c.at_least = 0; }), false},
      {with(state_of("cpu"), [](Cond& c) { c.is = true; c.at_most = 10; }), true},
  };
  const CondContext context{.states = &states};
  for (const auto& [cond, holds] : cases) {
    EXPECT_EQ(eval_cond(cond, context), holds) << cond.key << (cond.is ? " is" : "")
                                              << (cond.at_least ? " at_least" : "") << (cond.at_most ? " at_most" : "");
  }
  // Without a store pointer even a key that would be true elsewhere reads as false.
  EXPECT_FALSE(eval_cond(state_of("night"), CondContext{})) << "no store at all";
}

// app_is compares the whole process name, ignoring ASCII case: "CODE.EXE" fits code.exe, but
// "code" does not. title_contains lower-cases both sides in Latin, Greek and Cyrillic alike, and
// empty text fits any title.
TEST(WindowConditions, ProcessIgnoresAsciiCaseAndTitlesAreLowerCasedInEveryScript) {
  const CondContext context{.title = "Rapport ÉTÉ – ΣΟΦΊΑ — Привет", .process = "code.exe"};
  const struct {
    Cond cond;
    bool holds;
  } cases[] = {
      {Cond{.type = CondType::app_is, .app = "CODE.EXE"}, true},
      {Cond{.type = CondType::app_is, .app = "code"}, false},
      {Cond{.type = CondType::title_contains, .text = "été"}, true},
      {Cond{.type = CondType::title_contains, .text = "σοφία"}, true},
      {Cond{.type = CondType::title_contains, .text = "ПРИВЕТ"}, true},
      {Cond{.type = CondType::title_contains, .text = "hello"}, false},
      {Cond{.type = CondType::title_contains, .text = ""}, true},
  };
  for (const auto& [cond, holds] : cases) EXPECT_EQ(eval_cond(cond, context), holds) << cond.app << cond.text;
  // No process read means a named app cannot fit.
  EXPECT_FALSE(eval_cond(Cond{.type = CondType::app_is, .app = "code.exe"}, CondContext{}));
  EXPECT_TRUE(eval_cond(Cond{.type = CondType::app_is, .app = ""}, CondContext{})) << "no program, no name asked";
}

// Holds when a meeting is known and seconds_to_meeting is at most minutes * 60: 10 minutes allow
// 600 but not 601. A negative count, a meeting already begun, also holds.
TEST(MeetingWithin, CountsFromTheStartAndOnceBegun) {
  const Cond soon{.type = CondType::meeting_within, .minutes = 10};
  EXPECT_FALSE(eval_cond(soon, CondContext{})) << "no meeting known";
  EXPECT_TRUE(eval_cond(soon, CondContext{.meeting_known = true, .seconds_to_meeting = 600}));
  EXPECT_FALSE(eval_cond(soon, CondContext{.meeting_known = true, .seconds_to_meeting = 601}));
  EXPECT_TRUE(eval_cond(soon, CondContext{.meeting_known = true, .seconds_to_meeting = -1200})) << "begun";
}

// is compares the whole field value, ignoring case ("WORK" fits "Work"); contains looks for a
// substring, also ignoring case. When is is set, contains is ignored. A field the event lacks is
// false, and every case is false with no event pointer.
TEST(FieldCondition, ReadsTheEventAloneAndNeverHoldsWithoutOne) {
  const EventFields pressed{{"profile", "Work"}, {"hold", "true"}, {"page", "2"}};
  const struct {
    Cond cond;
    bool holds;
  } cases[] = {
      {field("profile", "WORK"), true},        {field("profile", "play"), false},
      {field("profile", "", "OR"), true},      {field("profile", "", "xyz"), false},
      {field("hold"), true},                   {field("title"), false},
      {field("profile", "play", "or"), false},  // "is" given: "contains" is not read
  };
  for (const auto& [cond, holds] : cases) {
    EXPECT_EQ(eval_cond(cond, CondContext{.event = &pressed}), holds) << cond.field << "/" << cond.field_is;
    EXPECT_FALSE(eval_cond(cond, CondContext{})) << "no event: " << cond.field;
  }
}

// An empty any is false and an empty all is true. The deep case at 10:00 in code.exe: not(app_is)
// is false, so all{false} is false and any{false} is false, and the outer not gives true. In
// word.exe each step flips and the result is false.
TEST(Groups, EmptyAnyIsFalseEmptyAllIsTrueAndNestingIsEvaluated) {
  const CondContext context{.process = "code.exe", .minute_of_day = at(10, 0)};
  const Cond code{.type = CondType::app_is, .app = "code.exe"};
  const Cond morning = between("9:00", "12:00");
  EXPECT_FALSE(eval_cond(group(CondType::any, {}), context));
  EXPECT_TRUE(eval_cond(group(CondType::all, {}), context));
  EXPECT_TRUE(eval_cond(group(CondType::all, {code, morning}), context));
  EXPECT_FALSE(eval_cond(group(CondType::all, {code, negated(morning)}), context));
  EXPECT_TRUE(eval_cond(group(CondType::any, {negated(code), morning}), context));
  // Four levels: not(any(all(not(app_is))))
  const auto deep = negated(group(CondType::any, {group(CondType::all, {negated(code)})}));
  EXPECT_TRUE(eval_cond(deep, context));
  EXPECT_FALSE(eval_cond(deep, CondContext{.process = "word.exe"}));
}

}  // namespace
}  // namespace korrimand
