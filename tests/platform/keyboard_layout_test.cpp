// Chord keys follow the physical key from the user's layout to the US layout the deck types with.
// The layout is read once per process, so the probe runs in a child process on a virtual X display.

#include "platform/keyboard_layout.h"

#include "snapshot/compile_options.h"
#include "compile/chord.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support/process.h"
#include "support/x_display_posix.h"

namespace korrimand {
namespace {

using test::ProcessOptions;
using test::run_process;

constexpr const char* probe_variable = "KORRIMAND_LAYOUT_PROBE";
constexpr std::string_view probe_characters = "azy!/-#@1Q";

std::string describe(const std::optional<platform::UsKey>& key) {
  if (!key) return "-";
  return std::string(1, key->character) + (key->needs_shift ? "+shift" : "");
}

// Runs only as the child of the test below, on the display it prepared.
TEST(KeyboardLayoutProbe, PrintTranslations) {
  if (std::getenv(probe_variable) == nullptr) GTEST_SKIP() << "runs only as a child of KeyboardLayoutTest";
  ASSERT_TRUE(platform::keyboard_layout_readable()) << platform::keyboard_layout_readable().error().render();
  for (const char c : probe_characters) std::printf("probe %c=%s\n", c, describe(platform::us_key_for(c)).c_str());
  for (const char* text : {"ctrl+z", "ctrl+!", "ctrl+f5"}) {
    const auto chord = translate_for_deck(*parse_chord(text), current_chord_translator());
    std::printf("probe %s=%02X %02X %02X\n", text, chord.modifiers, chord.key1, chord.key2);
  }
}

std::string probe_on_layout(const std::string& display, const std::string& layout) {
  const auto set = run_process({"/usr/bin/setxkbmap", "-display", display, layout});
  EXPECT_EQ(set.exit_code, 0) << set.err;
  ProcessOptions options;
  options.env = {{"DISPLAY", display}, {probe_variable, "1"}};
  return test::run_probe("KeyboardLayoutProbe.*", options);
}

TEST(KeyboardLayoutTest, FollowsThePhysicalKeyToTheUsLayout) {
  if (!test::xvfb_installed() || access("/usr/bin/setxkbmap", X_OK) != 0) {
    GTEST_SKIP() << "Xvfb and setxkbmap are needed";
  }
  const test::VirtualDisplay screen;
  ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";
  const std::string& display = screen.name();

  EXPECT_EQ(probe_on_layout(display, "us"), "a=a\nz=z\ny=y\n!=1+shift\n/=/\n-=-\n#=3+shift\n@=2+shift\n1=1\nQ=q+shift\n"
            "ctrl+z=01 7A 00\nctrl+!=03 31 00\nctrl+f5=01 C6 00\n");
  // German: z and y swap keys, "!" and "/" are shifted digits, "#" sits beside Enter, "@" needs AltGr.
  EXPECT_EQ(probe_on_layout(display, "de"), "a=a\nz=y\ny=z\n!=1+shift\n/=7+shift\n-=/\n#=\\\n@=-\n1=1\nQ=q+shift\n"
            "ctrl+z=01 79 00\nctrl+!=03 31 00\nctrl+f5=01 C6 00\n");
}

TEST(KeyboardLayoutTest, WithoutADisplayThereIsNoTranslation) {
  if (std::getenv("DISPLAY") != nullptr) GTEST_SKIP() << "a display is set";
  EXPECT_EQ(platform::keyboard_layout_readable().error().render(), "no X display");
  EXPECT_EQ(platform::us_key_for('z'), std::nullopt);
}

}  // namespace
}  // namespace korrimand
