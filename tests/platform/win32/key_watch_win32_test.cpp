// The left Control watch on Windows: a press injected with SendInput shows in GetAsyncKeyState, the
// key down now and, after its release, the press since the last look; a second look sees nothing.

#include "platform/key_watch.h"

#include <gtest/gtest.h>

#include "platform/key_input.h"

namespace korrimand::platform {
namespace {

TEST(KeyWatchWin32, SeesALeftControlPressInjectedBeforeTheLook) {
  auto watch = watch_left_control();
  ASSERT_TRUE(watch.has_value()) << watch.error().render();
  EXPECT_FALSE((*watch)->seen_down());
  const KeyEvent press[] = {{Key::control, 0, false}, {Key::control, 0, true}};
  ASSERT_TRUE(send_inputs(press, "the test pressed").has_value());
  EXPECT_TRUE((*watch)->seen_down());
  EXPECT_FALSE((*watch)->seen_down());
}

}  // namespace
}  // namespace korrimand::platform
