/*
 * Tests the value semantics of ActionSpec and Cond, whose nested branches (on, off, steps through
 * off, condition) are read with -> or * and written through edit(). It also checks that the action
 * and condition type names round-trip, and that TileSpec starts from its defaults. The copies must
 * be independent, and equality must compare nested contents, not identity.
 */
#include "profile/profile.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

TEST(ActionSpec, NestedBranchesCopyDeeplyAndCompareByValue) {
  ActionSpec toggle{.type = ActionType::toggle, .state = "toggle.mic"};
  // Reading a branch that was never assigned gives a default ActionSpec of type none, not an
  // error.
  EXPECT_EQ(toggle.on->type, ActionType::none);  // an untouched branch reads as none
  toggle.on = ActionSpec{.type = ActionType::key, .chord = "ctrl+m"};
  toggle.off.edit().steps.push_back(ActionSpec{.type = ActionType::delay, .ms = 150});

  // After the copy, editing a step inside copy's off branch leaves toggle's step at 150, so
  // branches are copied deeply. The copies then compare unequal.
  ActionSpec copy = toggle;
  EXPECT_EQ(copy, toggle);
  copy.off.edit().steps[0].ms = 151;
  EXPECT_NE(copy, toggle);
  EXPECT_EQ(toggle.off->steps[0].ms, 150);

  EXPECT_EQ(ActionSpec{}, ActionSpec{.type = ActionType::toggle}.on.operator*());
}

TEST(Cond, NegationHoldsAWholeConditionByValue) {
  Cond inner{.type = CondType::app_is, .app = "code.exe"};
  Cond negated{.type = CondType::not_, .condition = inner};
  Cond copy = negated;
  copy.condition.edit().app = "cursor.exe";
  EXPECT_EQ(negated.condition->app, "code.exe");
  EXPECT_NE(copy, negated);
}

// The name tables are fixed and exact: none comes first and delay last. The not_ enumerator is
// spelled "not". Lookups are case-sensitive, so "Key" and "not_" find nothing.
TEST(TypeNames, RoundTripInTheirFixedOrder) {
  EXPECT_EQ(action_type_name(all_action_types.front()), "none");
  EXPECT_EQ(action_type_name(all_action_types.back()), "delay");
  for (const ActionType type : all_action_types) EXPECT_EQ(action_type_from_name(action_type_name(type)), type);
  for (const CondType type : all_cond_types) EXPECT_EQ(cond_type_from_name(cond_type_name(type)), type);
  EXPECT_EQ(cond_type_name(CondType::not_), "not");
  EXPECT_EQ(action_type_from_name("Key"), std::nullopt);
  EXPECT_EQ(cond_type_from_name("not_"), std::nullopt);
}

TEST(TileSpec, DefaultsToTheStockColourAndNoActions) {
  const TileSpec tile;
  EXPECT_EQ(tile.bg, "#37477a");
  EXPECT_EQ(tile.tap.type, ActionType::none);
  EXPECT_FALSE(tile.live.has_value());
}

}  // namespace
}  // namespace korrimand
