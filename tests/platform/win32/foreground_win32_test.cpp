// The window in front and the visible windows on Windows, read from windows the test makes itself.

#include "platform/foreground.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {
namespace {

// A top-level window of the test's own, shown or hidden, destroyed at the end.
class TestWindow {
 public:
  // The window is created at 10,10, 200 by 100, and pumped so that its creation and showing
  // messages are handled before a test reads window state.
  TestWindow(const std::wstring& title, bool visible) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"KorrimandForegroundTest";
    RegisterClassExW(&window_class);  // already there from an earlier test: the same class
    const DWORD style = WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0u);
    window_ = CreateWindowExW(0, L"KorrimandForegroundTest", title.c_str(), style, 10, 10, 200, 100, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    pump();
  }
  ~TestWindow() {
    // Destroys the window only if creation succeeded. The pump afterwards handles the destroy
    // messages before the next test makes its own window.
    if (window_ != nullptr) DestroyWindow(window_);
    pump();
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return window_; }

  // Dispatches everything queued for this thread without waiting; there is no TranslateMessage,
  // since these tests type nothing.
  static void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

 private:
  HWND window_ = nullptr;
};

std::string own_image_path() {
  std::array<wchar_t, MAX_PATH> path{};
  // With a null module, GetModuleFileNameW gives this executable's path. `length` counts the units
  // written without the NUL, so the view holds only the path.
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
  return to_utf8(std::wstring_view(path.data(), length));
}

// Brings the window in front, or says why the test cannot go on.
bool bring_to_front(const TestWindow& window) {
  // The system may refuse the request, so success is judged by what is actually in front after
  // pumping.
  SetForegroundWindow(window.handle());
  TestWindow::pump();
  return GetForegroundWindow() == window.handle();
}

TEST(WindowsReadable, AlwaysOnWindows) { EXPECT_TRUE(windows_readable()); }

TEST(ForegroundWindow, ReportsTheTitleAndTheImagePathOfTheWindowInFront) {
  // U+1D11E lies beyond U+FFFF and takes two UTF-16 units, so the conversion to UTF-8 must keep
  // surrogate pairs whole.
  const TestWindow window(L"Korrimand \u2013 Caf\u00e9 \u2615 \U0001D11E", true);
  ASSERT_NE(window.handle(), nullptr);
  if (!bring_to_front(window)) GTEST_SKIP() << "Wine under Xvfb put no window of ours in front";
  const auto front = foreground_window();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->title, "Korrimand \u2013 Caf\u00e9 \u2615 \U0001D11E");
  EXPECT_EQ(front->image_path, own_image_path());
}

// The title is read into 512 units: 511 and the NUL.
TEST(ForegroundWindow, ALongTitleIsCutTo511Units) {
  struct Case {
    std::size_t units;
    std::size_t read;
  };
  // For example, 512 'k' units are read as 511, giving 511 UTF-8 bytes because each ASCII unit is
  // one byte. A one-unit title comes through whole.
  for (const Case c : {Case{511, 511}, Case{512, 511}, Case{700, 511}, Case{1, 1}}) {
    const TestWindow window(std::wstring(c.units, L'k'), true);
    // A skip here also drops the cases not yet run.
    if (!bring_to_front(window)) GTEST_SKIP() << "Wine under Xvfb put no window of ours in front";
    const auto front = foreground_window();
    ASSERT_TRUE(front) << c.units;
    EXPECT_EQ(front->title, std::string(c.read, 'k')) << c.units;
  }
}

TEST(ForegroundWindow, AWindowWithoutTitleHasAnEmptyOne) {
  const TestWindow window(L"", true);
  if (!bring_to_front(window)) GTEST_SKIP() << "Wine under Xvfb put no window of ours in front";
  const auto front = foreground_window();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->title, "");
  EXPECT_EQ(front->image_path, own_image_path());
}

TEST(VisibleWindows, ListsAShownWindowAndLeavesAHiddenOneOut) {
  const TestWindow shown(L"Korrimand shown \u00fc", true);
  const TestWindow hidden(L"Korrimand hidden", false);
  ASSERT_NE(shown.handle(), nullptr);
  ASSERT_NE(hidden.handle(), nullptr);
  const auto windows = visible_windows();
  const WindowInfo expected{"Korrimand shown \u00fc", own_image_path()};
  // Exactly one match, so the shown window is neither missing nor listed twice.
  EXPECT_EQ(std::count(windows.begin(), windows.end(), expected), 1);
  EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const WindowInfo& w) { return w.title == "Korrimand hidden"; }));
}

TEST(VisibleWindows, TheWindowInFrontComesFirst) {
  const TestWindow back(L"Korrimand back", true);
  const TestWindow front(L"Korrimand front", true);
  if (!bring_to_front(front)) GTEST_SKIP() << "Wine under Xvfb put no window of ours in front";
  const auto windows = visible_windows();
  // Returns an iterator to the first window with that title, so comparing two results compares
  // their positions in the list.
  const auto at = [&](std::string_view title) {
    return std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.title == title; });
  };
  ASSERT_NE(at("Korrimand front"), windows.end());
  ASSERT_NE(at("Korrimand back"), windows.end());
  // Front before back in the list, although back was created first.
  EXPECT_LT(at("Korrimand front"), at("Korrimand back"));
}

}  // namespace
}  // namespace korrimand::platform
