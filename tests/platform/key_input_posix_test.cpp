// Typing on X11: a window of the test's own on a virtual display holds the keyboard focus and
// records every key it receives, read through the keymap as it was when the key arrived. The typing
// runs in a child process, because the backend decides once per process which display it types on.

#include "platform/key_input.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "actions/typing.h"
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
        std::printf("probe %c answers %#x\n", static_cast<char>(character), answer->value_or(0xFFFF));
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

template <typename Reply>
struct Freed {
  Reply* reply;
  ~Freed() { std::free(reply); }
};

constexpr std::uint16_t shift_mask = XCB_MOD_MASK_SHIFT;

// Names of the keysyms the tests expect; anything else as its number.
std::string keysym_name(xcb_keysym_t keysym) {
  if (keysym >= 0x21 && keysym <= 0x7E) return std::string(1, static_cast<char>(keysym));
  if (keysym >= 0xFFBE && keysym <= 0xFFD5) return "F" + std::to_string(keysym - 0xFFBE + 1);
  const std::pair<xcb_keysym_t, const char*> names[] = {
      {0xFFE1, "Shift_L"},        {0xFFE3, "Control_L"},        {0xFFE9, "Alt_L"},
      {0xFFEB, "Super_L"},        {0xFF0D, "Return"},           {0xFF1B, "Escape"},
      {0xFF55, "Prior"},          {0xFF51, "Left"},             {0x20, "space"},
      {0x1008FF14, "XF86AudioPlay"}, {0x1008FF17, "XF86AudioNext"}, {0x1008FF16, "XF86AudioPrev"},
      {0x1008FF15, "XF86AudioStop"}, {0x1008FF12, "XF86AudioMute"}, {0x1008FF13, "XF86AudioRaiseVolume"},
      {0x1008FF11, "XF86AudioLowerVolume"},
  };
  for (const auto& [known, name] : names) {
    if (known == keysym) return name;
  }
  return fmt::format("{:#x}", keysym);
}

// The character a keysym types, as UTF-8; empty for keys that type none.
std::string typed_character(xcb_keysym_t keysym) {
  char32_t character = 0;
  if (keysym == 0xFF0D) character = U'\n';
  else if (keysym == 0xFF09) character = U'\t';
  else if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) character = keysym;
  else if ((keysym & 0xFF000000) == 0x01000000) character = keysym & 0xFFFFFF;
  else return {};
  std::string utf8;
  if (character < 0x80) {
    utf8 += static_cast<char>(character);
  } else if (character < 0x800) {
    utf8 += static_cast<char>(0xC0 | (character >> 6));
    utf8 += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    utf8 += static_cast<char>(0xE0 | (character >> 12));
    utf8 += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | (character >> 18));
    utf8 += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (character & 0x3F));
  }
  return utf8;
}

// A focused window that records the keys it receives. Its thread reads the keymap again as soon as
// the server says it changed, as a toolkit does, so a key borrowed for one character reads right.
class KeyRecorder {
 public:
  explicit KeyRecorder(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_map_window(connection_, window_);
    settle();
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    settle();
    keymap_ = read_keymap();
    initial_keymap_ = keymap_;
    reader_ = std::thread([this] { read_events(); });
  }
  ~KeyRecorder() {
    stop();
    xcb_disconnect(connection_);
  }

  bool connected() const { return xcb_connection_has_error(connection_) == 0; }

  // Every key press and release so far: "+Control_L +c -c -Control_L".
  std::string keys() {
    stop();
    return keys_;
  }
  // The characters the presses typed, Shift taken into account.
  std::string text() {
    stop();
    return text_;
  }
  bool keymap_restored() {
    stop();
    return read_keymap() == initial_keymap_;
  }

 private:
  struct Keymap {
    xcb_keycode_t first = 0;
    std::size_t per_keycode = 0;
    std::vector<xcb_keysym_t> keysyms;
    bool operator==(const Keymap&) const = default;
    xcb_keysym_t at(xcb_keycode_t keycode, std::size_t column) const {
      const std::size_t index = (keycode - first) * per_keycode + column;
      return column < per_keycode && index < keysyms.size() ? keysyms[index] : 0;
    }
  };

  void settle() const {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  Keymap read_keymap() const {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const Freed<xcb_get_keyboard_mapping_reply_t> reply{xcb_get_keyboard_mapping_reply(
        connection_,
        xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                                 static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
        nullptr)};
    if (reply.reply == nullptr) return {};
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.reply);
    return Keymap{setup->min_keycode, reply.reply->keysyms_per_keycode,
                  std::vector<xcb_keysym_t>(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.reply))};
  }

  void read_events() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const Freed<xcb_generic_event_t> owned{event};
      const auto type = event->response_type & 0x7F;
      if (type == XCB_CLIENT_MESSAGE) return;
      if (type == XCB_MAPPING_NOTIFY) keymap_ = read_keymap();
      if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) record(*reinterpret_cast<xcb_key_press_event_t*>(event));
    }
  }

  void record(const xcb_key_press_event_t& key) {
    const bool press = (key.response_type & 0x7F) == XCB_KEY_PRESS;
    const xcb_keysym_t base = keymap_.at(key.detail, 0);
    if (!keys_.empty()) keys_ += ' ';
    keys_ += (press ? "+" : "-") + keysym_name(base);
    if (!press) return;
    const xcb_keysym_t shifted = keymap_.at(key.detail, 1);
    text_ += typed_character((key.state & shift_mask) != 0 && shifted != 0 ? shifted : base);
  }

  // Ends the reader after every key the server has sent so far: a message to the window itself
  // arrives after them.
  void stop() {
    if (!reader_.joinable()) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    reader_.join();
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
  Keymap keymap_;
  Keymap initial_keymap_;
  std::string keys_;
  std::string text_;
  std::thread reader_;
};

class KeyInputPosixTest : public testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is needed";
    display_ = std::make_unique<test::VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    recorder_ = std::make_unique<KeyRecorder>(display_->name());
    ASSERT_TRUE(recorder_->connected());
  }

  std::unique_ptr<test::VirtualDisplay> display_;
  std::unique_ptr<KeyRecorder> recorder_;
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
  for (char32_t character = 0x4E00; character < 0x4E00 + 300; ++character) text += typed_character(0x01000000 | character);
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
