// Studio's window on Windows (under Wine on the suite's Xvfb, with the host's software OpenGL): a
// texture and text drawn and captured, WM_CLOSE handed to the frame, files dropped through
// WM_DROPFILES, the smallest size, and the fallback fonts under %WINDIR%.

#include "platform/gui_window.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <windows.h>  // before the headers that build on it

#include <shlobj.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "actions/typing.h"
#include "base/utf8_path.h"
#include "platform/win32/wide_text.h"
#include "support/environment.h"
#include "support/gui_scene.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

constexpr const char* win32_window_title = "Korrimand window test 日本";

HWND studio_window() {
  return FindWindowW(L"KorrimandStudio", to_wide(win32_window_title).c_str());
}

GuiWindowSpec win32_spec() {
  return {.title = win32_window_title, .width = 400, .height = 300, .min_width = 320, .min_height = 200, .icon = {}};
}

// What Explorer hands over when files are dropped: a DROPFILES header and the names, each ended
// by a NUL, the list by one more. The window's DragFinish frees it.
HGLOBAL dropped_files_handle(const std::vector<std::wstring>& names, POINT point) {
  std::size_t characters = 1;
  for (const auto& name : names) characters += name.size() + 1;
  const HGLOBAL handle = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
  auto* header = static_cast<DROPFILES*>(GlobalLock(handle));
  header->pFiles = sizeof(DROPFILES);
  header->pt = point;
  header->fNC = FALSE;
  header->fWide = TRUE;
  auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
  for (const auto& name : names) {
    std::memcpy(text, name.data(), name.size() * sizeof(wchar_t));
    text += name.size() + 1;
  }
  GlobalUnlock(handle);
  return handle;
}

// Each window costs two seconds under Wine on a display without a window manager (closing one waits
// for a manager to take it back), so the tests open few and look at several things in each.
class GuiWindowWin32 : public testing::Test {
 protected:
  test::ScratchDir scratch;
};

TEST_F(GuiWindowWin32, OpensAtItsSizeAndCapturesTheTextureAndTextItDrew) {
  const auto capture = scratch.path() / "scene.png";
  const auto picture = test::quadrant_picture();
  EXPECT_EQ(create_gui_texture(picture.width, picture.height, picture.rgba), nullptr) << "no window yet";
  void* texture = nullptr;
  int frames = 0;
  RECT client{};
  MINMAXINFO limits{};
  auto ran = run_gui_window(
      win32_spec(), [&](float) { texture = create_gui_texture(picture.width, picture.height, picture.rgba); },
      [&](const GuiEvents&) {
        test::draw_scene(texture);
        const HWND window = studio_window();
        GetClientRect(window, &client);
        SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_EQ(create_gui_texture(picture.width, picture.height + 1, picture.rgba), nullptr) << "too few pixels";
        GuiFrameAnswer answer{.redraw_after = 1ms};
        if (++frames == 3) {
          answer.capture = capture;
          answer.close = true;
        }
        return answer;
      });
  ASSERT_TRUE(ran) << ran.error().render();
  EXPECT_NE(texture, nullptr);
  destroy_gui_texture(texture);  // after the window: nothing to do, and nothing breaks
  EXPECT_EQ(client.right - client.left, 400);
  EXPECT_EQ(client.bottom - client.top, 300);
  // The smallest window is the one whose drawing area is the smallest asked for.
  RECT smallest{0, 0, 320, 200};
  AdjustWindowRectEx(&smallest, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(limits.ptMinTrackSize.x, smallest.right - smallest.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, smallest.bottom - smallest.top);
  EXPECT_TRUE(test::captured_scene_is_right(capture, 400, 300));
}

// As on Linux: WM_CLOSE only asks, the frame decides, and the loop that sleeps for an hour between
// frames wakes at once for the request (else the test runs into its time limit), drawing only a
// frame or two while the second request is on its way.
TEST_F(GuiWindowWin32, WmCloseAsksTheFrameWhichEndsTheLoop) {
  HWND window = nullptr;
  int requests = 0;
  int frames_between_requests = 0;
  std::thread second_request;
  auto ran = run_gui_window(
      win32_spec(), [](float) {},
      [&](const GuiEvents& events) {
        if (window == nullptr) {
          window = studio_window();
          if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
        }
        if (requests == 1) ++frames_between_requests;
        if (events.close_requested && ++requests == 1) {
          second_request = std::thread([target = window] {
            std::this_thread::sleep_for(300ms);
            PostMessageW(target, WM_CLOSE, 0, 0);
          });
        }
        return GuiFrameAnswer{.redraw_after = 1h, .close = requests == 2};
      });
  if (second_request.joinable()) second_request.join();
  ASSERT_TRUE(ran) << ran.error().render();
  ASSERT_NE(window, nullptr) << "no KorrimandStudio window titled " << win32_window_title;
  EXPECT_EQ(requests, 2);
  EXPECT_GE(frames_between_requests, 1);
  EXPECT_LE(frames_between_requests, 3) << "the loop drew without input while it waited";
  EXPECT_FALSE(IsWindow(window)) << "the window is gone with the loop";
}

// The system clipboard's text as UTF-8, or nothing.
std::optional<std::string> clipboard_text() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::string> text;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = to_utf8(static_cast<const wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

bool put_on_clipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(data), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(data);
  const bool put = SetClipboardData(CF_UNICODETEXT, data) != nullptr;
  CloseClipboard();
  return put;
}

// What other programs hand over: files dropped through WM_DROPFILES, and the clipboard both ways.
TEST_F(GuiWindowWin32, TakesDroppedFilesWithTheMouseWhereTheyFellAndSharesTheClipboard) {
  const std::vector<std::wstring> names{L"C:\\pictures\\日本 deck.png", L"C:\\pictures\\b.png"};
  GuiEvents seen;
  ImVec2 mouse_at_drop{-1, -1};
  int frames = 0;
  LONG_PTR extended_style = 0;
  std::optional<std::string> read_by_others;
  std::string read_by_frame;
  auto ran = run_gui_window(
      win32_spec(), [](float) {},
      [&](const GuiEvents& events) {
        if (++frames == 1) {
          ImGui::SetClipboardText("copied in Studio 日本");
          read_by_others = clipboard_text();
          EXPECT_TRUE(put_on_clipboard(L"copied elsewhere デッキ"));
          read_by_frame = ImGui::GetClipboardText();
          extended_style = GetWindowLongPtrW(studio_window(), GWL_EXSTYLE);
          PostMessageW(studio_window(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropped_files_handle(names, {120, 90})),
                       0);
        }
        if (!events.dropped_files.empty()) {
          seen = events;
          mouse_at_drop = ImGui::GetIO().MousePos;
        }
        return GuiFrameAnswer{.redraw_after = 50ms, .close = !seen.dropped_files.empty() || frames > 100};
      });
  ASSERT_TRUE(ran) << ran.error().render();
  EXPECT_NE(extended_style & WS_EX_ACCEPTFILES, 0) << "DragAcceptFiles";
  ASSERT_EQ(seen.dropped_files.size(), 2u);
  EXPECT_EQ(utf8_of(seen.dropped_files[0]), "C:\\pictures\\日本 deck.png");
  EXPECT_EQ(utf8_of(seen.dropped_files[1]), "C:\\pictures\\b.png");
  EXPECT_EQ(mouse_at_drop.x, 120);
  EXPECT_EQ(mouse_at_drop.y, 90);
  EXPECT_EQ(read_by_others, "copied in Studio 日本");
  EXPECT_EQ(read_by_frame, "copied elsewhere デッキ");
}

// A field with the keyboard focus, drawn each frame; `typing` runs once it has the focus, and the
// loop ends when the field holds `expected` or after a few seconds' frames.
std::string typed_into_field(const std::function<void()>& typing, const std::string& expected) {
  std::array<char, 256> field{};
  int frames = 0;
  auto ran = run_gui_window(
      win32_spec(), [](float) {},
      [&](const GuiEvents&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("typing");
        if (frames == 0) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##field", field.data(), field.size());
        ImGui::End();
        if (++frames == 3) typing();
        return GuiFrameAnswer{.redraw_after = 20ms, .close = field.data() == expected || frames > 200};
      });
  EXPECT_TRUE(ran) << ran.error().render();
  return field.data();
}

// What a keyboard, an input method or Notepad's neighbours hand a window: one WM_CHAR per UTF-16
// unit, a character past U+FFFF as its two surrogates in a row.
TEST_F(GuiWindowWin32, EveryTypedCharacterReachesTheFocusedFieldWhole) {
  const std::wstring typed = L"Zur\u00fcck a\u00fcb \u65e5\U0001F600!";
  const std::string expected = to_utf8(typed);
  const auto posted = typed_into_field(
      [&] {
        for (const wchar_t unit : typed) PostMessageW(studio_window(), WM_CHAR, unit, 1);
      },
      expected);
  EXPECT_EQ(posted, expected) << "posted as WM_CHAR";
  // SendInput's KEYEVENTF_UNICODE, as a soft keyboard types; only where Wine gives the window the focus.
  bool focused = false;
  const auto sent = typed_into_field(
      [&] {
        SetForegroundWindow(studio_window());
        focused = GetForegroundWindow() == studio_window();
        if (focused) {
          EXPECT_TRUE(actions::type_text(expected));
        }
      },
      expected);
  if (focused) {
    EXPECT_EQ(sent, expected) << "typed through SendInput";
  }
}

TEST(GuiFallbackFontsWin32, OneJapaneseFontOfTheWindowsFolderThenTheSymbols) {
  // A Windows folder of the test's own, holding the fonts a case names.
  const test::ScratchDir windows;
  const auto folder = utf8_of(windows.path() / "Fonts") + "\\";
  struct Case {
    std::optional<std::string> windir;
    std::vector<std::string> present;
    std::vector<std::string> chosen;
  };
  const Case cases[] = {
      {utf8_of(windows.path()), {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc"}, {folder + "YuGothM.ttc", folder + "seguisym.ttf"}},
      {utf8_of(windows.path()) + "\\", {"msgothic.ttc", "meiryo.ttc"}, {folder + "meiryo.ttc", folder + "seguisym.ttf"}},
      {utf8_of(windows.path()), {}, {folder + "seguisym.ttf"}},
      {"E:\\WinNT", {}, {"E:\\WinNT\\Fonts\\seguisym.ttf"}},
      {std::nullopt, {}, {"C:\\Windows\\Fonts\\seguisym.ttf"}},
  };
  const auto saved = test::environment("WINDIR");
  for (const Case& c : cases) {
    std::filesystem::remove_all(windows.path() / "Fonts");
    std::filesystem::create_directories(windows.path() / "Fonts");
    for (const auto& name : c.present) test::spit(windows.path() / "Fonts" / name, "a font");
    test::set_environment("WINDIR", c.windir);
    std::vector<std::string> files;
    for (const auto& path : fallback_font_candidates()) files.push_back(utf8_of(path));
    EXPECT_EQ(files, c.chosen) << c.windir.value_or("(no WINDIR)");
  }
  test::set_environment("WINDIR", saved);
}

}  // namespace
}  // namespace korrimand::platform
