// Typing on Windows: SendInput into a window of the test's own, which records the key and character
// messages it receives; the layout's answers on the US layout; the media keys' powershell command.

#include "platform/key_input.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "actions/typing.h"
#include "platform/win32/send_keys.h"
#include "platform/win32/wide_text.h"
#include "support/us_layout.h"

namespace korrimand::platform {
namespace {

// What the window received: key messages as "+11 +43 -43 -11", characters as UTF-16 units.
struct Received {
  std::string keys;
  std::wstring characters;
};
Received received;

LRESULT CALLBACK recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  if (down || message == WM_KEYUP || message == WM_SYSKEYUP) {
    if (!received.keys.empty()) received.keys += ' ';
    received.keys += fmt::format("{}{:02X}", down ? '+' : '-', static_cast<unsigned>(wparam));
    return 0;
  }
  if (message == WM_CHAR) {
    received.characters += static_cast<wchar_t>(wparam);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A shown window of the test's own with the keyboard focus, destroyed at the end.
class RecordingWindow {
 public:
  RecordingWindow() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = recording_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"KorrimandKeyInputTest";
    RegisterClassExW(&window_class);  // already there from an earlier test: the same class
    window_ = CreateWindowExW(0, L"KorrimandKeyInputTest", L"Korrimand keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                              200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window_);
    SetFocus(window_);
    take();
  }
  ~RecordingWindow() {
    DestroyWindow(window_);
    pump();
  }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  bool focused() const { return window_ != nullptr && GetForegroundWindow() == window_ && GetFocus() == window_; }

  // What arrived since the last call.
  Received take() {
    pump();
    Received taken = received;
    received = {};
    return taken;
  }

 private:
  static void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  HWND window_ = nullptr;
};

TEST(KeyInputWindow, ChordsArriveWithTheirModifiersAround) {
  RecordingWindow window;
  if (!window.focused()) GTEST_SKIP() << "Wine under Xvfb gave no window of ours the focus";
  struct Case {
    const char* chord;
    const char* keys;
  };
  const Case cases[] = {
      {"Ctrl + C", "+11 +43 -43 -11"},
      {"ctrl+!", "+11 +10 +31 -31 -10 -11"},
      {"ctrl+shift+f5", "+11 +10 +74 -74 -10 -11"},
      {"shift", "+10 -10"},
      {"a+a", "+41 +41 -41 -41"},
      {"f13", "+7C -7C"},
      {"alt+left", "+12 +25 -25 -12"},
  };
  for (const auto& [chord, keys] : cases) {
    ASSERT_TRUE(actions::type_chord(chord)) << chord;
    EXPECT_EQ(window.take().keys, keys) << chord;
  }
}

TEST(KeyInputWindow, TextArrivesAsItsCharacters) {
  RecordingWindow window;
  if (!window.focused()) GTEST_SKIP() << "Wine under Xvfb gave no window of ours the focus";
  ASSERT_TRUE(actions::type_text("a\r\nb \xC3\xA9\xC3\x9F\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80!"));
  // Enter types a carriage return; the other units come as they were sent.
  EXPECT_EQ(window.take().characters, L"a\rb \u00e9\u00df\u20ac\u4e2d\U0001F600!");
}

TEST(KeyInputWindow, AnEmptyListSendsNothing) {
  RecordingWindow window;
  if (!window.focused()) GTEST_SKIP() << "Wine under Xvfb gave no window of ours the focus";
  ASSERT_TRUE(send_inputs({}, "sent"));
  ASSERT_TRUE(actions::type_text("\r"));
  const Received nothing = window.take();
  EXPECT_EQ(nothing.keys, "");
  EXPECT_EQ(nothing.characters, L"");
}

bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST(LayoutKey, AnswersAsTheUsLayout) {
  if (LOWORD(GetKeyboardLayout(0)) != 0x0409) GTEST_SKIP() << "this session's keyboard layout is not US English";
  // Wine builds its US layout from the X server's keymap: under Xvfb it has no key for ( and ), and
  // it finds < on the 102nd key (VK_OEM_102) before the comma key.
  const std::u16string wine_differs = under_wine() ? u"()<" : u"";
  for (char16_t character = 0x20; character <= 0x7E; ++character) {
    if (wine_differs.find(character) != std::u16string::npos) continue;
    const auto answer = layout_key_for(character);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, test::us_layout_answer(character)) << static_cast<char>(character);
  }
}

TEST(SendKeysCommand, StartsPowershellWithTheKeysToken) {
  const std::pair<MediaKey, const char*> cases[] = {
      {MediaKey::play_pause, "{MEDIA_PLAY_PAUSE}"}, {MediaKey::next_track, "{MEDIA_NEXT_TRACK}"},
      {MediaKey::previous_track, "{MEDIA_PREV_TRACK}"}, {MediaKey::stop, "{MEDIA_STOP}"},
      {MediaKey::mute, "{VOLUME_MUTE}"},            {MediaKey::volume_up, "{VOLUME_UP}"},
      {MediaKey::volume_down, "{VOLUME_DOWN}"},
  };
  for (const auto& [key, token] : cases) {
    const std::vector<std::string> expected{"powershell", "-NoProfile", "-WindowStyle", "Hidden", "-Command",
                                            std::string("(New-Object -ComObject WScript.Shell).SendKeys('") + token + "')"};
    EXPECT_EQ(send_keys_command(key), expected) << token;
  }
}

}  // namespace
}  // namespace korrimand::platform
