// Typing on X11: a window of the test's own on a virtual display holds the keyboard focus and
// records every key it receives (support/key_recorder_posix.h). The typing runs in a child process,
// because the backend decides once per process which display it types on.

#include "platform/key_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/typing.h"
#include "support/key_recorder_posix.h"
#include "support/process.h"
#include "support/us_layout.h"
#include "support/x_display_posix.h"

namespace korrimand {
namespace {

constexpr const char* typing_probe_variable = "KORRIMAND_TYPING_PROBE";

// Runs only as the child of the tests below: "text:...", "chord:...", "media:..." or "layout:".
TEST(KeyInputPosixProbe, TypesWhatItIsTold) {
  const char* told = std::getenv(typing_probe_variable);
  if (told == nullptr) GTEST_SKIP() << "runs only as a child of the key input tests";
  const std::string_view order(told);
  const auto colon = order.find(':');
  const std::string_view kind = order.substr(0, colon);
  const std::string_view what = order.substr(colon + 1);
  if (kind == "layout") {
    for (char16_t character = 0x20; character <= 0x7E; ++character) {
      const auto answer = platform::layout_key_for(character);
      if (!answer) {
        std::printf("probe %s\n", answer.error().render().c_str());
        return;
      }
      if (*answer != test::us_layout_answer(character)) {
        const platform::LayoutKey found = answer->value_or(platform::LayoutKey{});
        std::printf("probe %c answers key %d%s\n", static_cast<char>(character), static_cast<int>(found.key),
                    found.shift ? " with shift" : "");
      }
    }
    std::printf("probe layout checked\n");
    return;
  }
  const Status result = kind == "text"    ? actions::type_text(what)
                        : kind == "chord" ? actions::type_chord(what)
                                          : actions::press_media_key(what);
  std::printf("probe %s\n", result ? "done" : result.error().render().c_str());
}

std::string run_typing(const std::string& display, const std::string& order) {
  test::ProcessOptions options;
  options.env = {{"DISPLAY", display}, {typing_probe_variable, order}};
  return test::run_probe("KeyInputPosixProbe.*", options);
}

class KeyInputPosixTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    display_ = std::make_unique<test::VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    recorder_ = std::make_unique<test::KeyRecorder>(display_->name());
    ASSERT_TRUE(recorder_->connected());
  }

  std::unique_ptr<test::VirtualDisplay> display_;
  std::unique_ptr<test::KeyRecorder> recorder_;
};

TEST_F(KeyInputPosixTest, TextArrivesAsTypedWithCharactersTheKeymapLacks) {
  const std::string text = "Hello, World! ~{A}\r\nCaf\xC3\xA9 Stra\xC3\x9F" "e 5\xE2\x82\xAC \xE4\xB8\xAD\xF0\x9F\x98\x80\tend\n";
  EXPECT_EQ(run_typing(display_->name(), "text:" + text), "done\n");
  std::string expected = text;
  expected.erase(expected.find('\r'), 1);
  EXPECT_EQ(recorder_->text(), expected);
  EXPECT_TRUE(recorder_->keymap_restored());
}

// More characters than the keymap has spare keys: they go in rounds.
TEST_F(KeyInputPosixTest, ALongTextOfMissingCharactersGoesInRounds) {
  std::string text;
  for (char32_t character = 0x4E00; character < 0x4E00 + 300; ++character) {
    text += test::typed_character(0x01000000 | character);
  }
  EXPECT_EQ(run_typing(display_->name(), "text:" + text), "done\n");
  EXPECT_EQ(recorder_->text(), text);
  EXPECT_TRUE(recorder_->keymap_restored());
}

TEST_F(KeyInputPosixTest, ChordsPressModifiersAroundTheKeys) {
  struct Case {
    std::string chord;
    std::string keys;
  };
  const Case cases[] = {
      {"Ctrl + C", "+Control_L +c -c -Control_L"},
      {"ctrl+!", "+Control_L +Shift_L +1 -1 -Shift_L -Control_L"},
      {"ctrl+shift+f5", "+Control_L +Shift_L +F5 -F5 -Shift_L -Control_L"},
      {"win+alt+d", "+Alt_L +Super_L +d -d -Super_L -Alt_L"},
      {"shift", "+Shift_L -Shift_L"},
      // The server keeps one state per key: a held key's second press and a released key's second
      // release do not reach the window, though both are sent.
      {"a+a", "+a -a"},
      {"ctrl++", "+Control_L -Control_L"},
      {"f13+f24", "+F13 +F24 -F24 -F13"},
      {"enter+esc", "+Return +Escape -Escape -Return"},
      {"alt+space", "+Alt_L +space -space -Alt_L"},
      {"pageup+left", "+Prior +Left -Left -Prior"},
      {"shift+?", "+Shift_L +/ -/ -Shift_L"},
  };
  std::string expected;
  for (const auto& [chord, keys] : cases) {
    EXPECT_EQ(run_typing(display_->name(), "chord:" + chord), "done\n") << chord;
    expected += (expected.empty() ? "" : " ") + keys;
  }
  EXPECT_EQ(recorder_->keys(), expected);
  EXPECT_TRUE(recorder_->keymap_restored());
}

TEST_F(KeyInputPosixTest, MediaKeysArriveAsTheirAudioKeysyms) {
  const std::pair<std::string, std::string> cases[] = {
      {"PlayPause", "XF86AudioPlay"}, {"next", "XF86AudioNext"},          {"prev", "XF86AudioPrev"},
      {"stop", "XF86AudioStop"},      {"mute", "XF86AudioMute"},          {"volup", "XF86AudioRaiseVolume"},
      {"voldown", "XF86AudioLowerVolume"},
  };
  std::string expected;
  for (const auto& [name, keysym] : cases) {
    EXPECT_EQ(run_typing(display_->name(), "media:" + name), "done\n") << name;
    expected += (expected.empty() ? "+" : " +") + keysym + " -" + keysym;
  }
  EXPECT_EQ(recorder_->keys(), expected);
}

TEST_F(KeyInputPosixTest, TheLayoutAnswersAsTheUsLayoutDoes) {
  EXPECT_EQ(run_typing(display_->name(), "layout:"), "layout checked\n");
}

TEST(KeyInputPosixNoDisplay, TypingSaysWhyItCannot) {
  int number = 4000;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string missing = ":" + std::to_string(number);
  const std::pair<std::string, std::string> cases[] = {
      {"", "typing needs an X11 display; DISPLAY is not set\n"},
      {missing, "typing needs an X11 display; cannot connect to the X display " + missing + "\n"},
  };
  for (const auto& [display, why] : cases) {
    for (const char* order : {"text:a", "chord:ctrl+c", "media:play", "layout:"}) {
      EXPECT_EQ(run_typing(display, order), why) << display << " " << order;
    }
  }
}

}  // namespace
}  // namespace korrimand
