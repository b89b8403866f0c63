/*
 * Checks the error chain: context() prefixes failures and passes successes through, render() and
 * fmt print the chain outermost first joined by colons, and a wrapped cause is unaffected by later
 * changes to the original.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

Result<int> failing_open() { return fail("no such port {}", "COM9"); }

TEST(ErrorTest, RendersTheChainOuterFirstJoinedByColons) {
  const auto result = context(context(failing_open(), "opening {} on device", "/DECK/CONFIG.BIN"), "sync failed");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().render(), "sync failed: opening /DECK/CONFIG.BIN on device: no such port COM9");
  EXPECT_EQ(fmt::format("error: {}", result.error()), "error: " + result.error().render());
}

TEST(ErrorTest, ContextLeavesSuccessAlone) {
  const auto result = context(Result<int>(7), "never shown");
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 7);
}

TEST(ErrorTest, CopiesShareTheCauseAndStayIntact) {
  Error inner = make_error("inner");
  const Error outer = wrap(inner, "outer");
  // Changed after wrap(), so the outer chain must still render the old message.
  inner.message = "changed";
  EXPECT_EQ(outer.render(), "outer: inner");
}

}  // namespace
}  // namespace korrimand
