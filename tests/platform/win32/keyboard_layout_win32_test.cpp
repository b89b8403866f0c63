// The US-layout lookup where the user's layout is US itself (Wine's default without a display): every
// character must come back on its own key, with Shift exactly when US typing needs it.

#include "platform/keyboard_layout.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace korrimand::platform {
namespace {

bool user_layout_is_us() { return LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))) == 0x0409; }

TEST(KeyboardLayoutWindows, TheUsLayoutLoads) {
  const auto readable = keyboard_layout_readable();
  EXPECT_TRUE(readable) << readable.error().render();
}

struct LayoutCase {
  char asked;
  char key;  // 0: no US key
  bool shift;
};

class UsLayoutLookup : public testing::TestWithParam<LayoutCase> {};

TEST_P(UsLayoutLookup, FindsTheKeyAndTheShift) {
  if (!user_layout_is_us()) GTEST_SKIP() << "the session's keyboard layout is not US";
  const LayoutCase& c = GetParam();
  const auto key = us_key_for(c.asked);
  if (c.key == 0) {
    EXPECT_FALSE(key.has_value()) << "got " << key->character;
    return;
  }
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->character, c.key);
  EXPECT_EQ(key->needs_shift, c.shift);
}

INSTANTIATE_TEST_SUITE_P(Table, UsLayoutLookup,
                         testing::Values(LayoutCase{'a', 'a', false}, LayoutCase{'z', 'z', false},
                                         LayoutCase{'Q', 'q', true}, LayoutCase{'1', '1', false},
                                         LayoutCase{'!', '1', true}, LayoutCase{'@', '2', true},
                                         LayoutCase{'#', '3', true}, LayoutCase{'/', '/', false},
                                         LayoutCase{'?', '/', true}, LayoutCase{'-', '-', false},
                                         LayoutCase{'_', '-', true}, LayoutCase{'~', '`', true},
                                         LayoutCase{'"', '\'', true}, LayoutCase{'{', '[', true},
                                         LayoutCase{';', ';', false}, LayoutCase{'|', '\\', true},
                                         // The space bar types no printable character; control
                                         // characters sit on no key without Ctrl.
                                         LayoutCase{' ', 0, false}, LayoutCase{'\x01', 0, false}));

}  // namespace
}  // namespace korrimand::platform
