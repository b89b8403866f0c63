// Now playing on Windows. Wine has no system media session manager: the opener finds none and the
// daemon goes on without media information. On Windows the opener finds the manager and a query
// answers, with media or without. Either way nothing fails, and opening a second time (the thread
// has joined its apartment by then) works as the first did.

#include "platform/now_playing.h"

#include <gtest/gtest.h>

namespace korrimand::platform {
namespace {

TEST(WindowsNowPlaying, TheManagerOpensOrIsQuietlyAbsent) {
  const auto first = open_media_sessions();
  const auto second = open_media_sessions();
  EXPECT_EQ(first == nullptr, second == nullptr);
  for (MediaSessions* sessions : {first.get(), second.get()}) {
    if (sessions != nullptr) (void)sessions->now_playing();
  }
}

}  // namespace
}  // namespace korrimand::platform
