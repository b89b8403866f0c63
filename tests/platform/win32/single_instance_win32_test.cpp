// The daemon's single-instance guard on Windows: the named mutex "Local\KorrimandDaemon".

#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace korrimand::platform {
namespace {

bool mutex_exists() {
  const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\KorrimandDaemon");
  if (mutex == nullptr) return false;
  CloseHandle(mutex);
  return true;
}

TEST(SingleInstanceMutex, ASecondClaimFindsTheFirstAndAClaimAfterItGoesSucceeds) {
  ASSERT_FALSE(mutex_exists()) << "another daemon of this session holds the mutex";
  auto first = claim_single_instance();
  ASSERT_TRUE(first) << first.error().render();
  ASSERT_TRUE(first->has_value());
  EXPECT_TRUE(mutex_exists());

  // A second daemon in another process would open the same mutex; within one process the answer
  // is the same, as the name alone decides.
  auto second = claim_single_instance();
  ASSERT_TRUE(second) << second.error().render();
  EXPECT_FALSE(second->has_value());
  EXPECT_TRUE(mutex_exists()) << "the refused claim closed what the first one holds";

  first->reset();
  EXPECT_FALSE(mutex_exists()) << "the guard left the mutex behind";
  auto third = claim_single_instance();
  ASSERT_TRUE(third) << third.error().render();
  EXPECT_TRUE(third->has_value());
}

}  // namespace
}  // namespace korrimand::platform
