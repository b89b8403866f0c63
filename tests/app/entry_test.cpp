// Whatever a verb throws ends as an error line and exit code 1, never as a crash.

#include "app/entry.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace korrimand {
namespace {

TEST(CatchEverything, TurnsWhatIsThrownIntoAnError) {
  const struct {
    std::function<Status()> work;
    std::string message;
  } cases[] = {
      {[]() -> Status { throw std::bad_alloc(); }, "out of memory"},
      {[]() -> Status { throw std::length_error("vector::_M_default_append"); },
       "unexpected failure: vector::_M_default_append"},
      {[]() -> Status { throw 42; }, "unexpected failure"},
      {[]() -> Status { return fail("verb failed"); }, "verb failed"},
  };
  for (const auto& [work, message] : cases) {
    const Status outcome = catch_everything(work);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().render(), message);
  }
  EXPECT_TRUE(catch_everything([] { return Status{}; }));
}

}  // namespace
}  // namespace korrimand
