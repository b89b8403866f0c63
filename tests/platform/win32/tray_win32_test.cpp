// The tray on Windows: the icon's own window and what its messages become, the notification area
// under Wine, and the popup menu's items. TrackPopupMenu itself waits for a user's click, so popping
// the menu up is not tested headless; the menu it shows is built by build_popup_menu, tested below.

#include "platform/tray.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <ostream>
#include <chrono>
#include <string>

#include "platform/wait.h"
#include "platform/win32/notify_area.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;
using Kind = TrayEvent::Kind;

HWND tray_window() { return FindWindowExW(nullptr, nullptr, L"KorrimandTrayIcon", nullptr); }

std::unique_ptr<Tray> opened_tray() {
  auto tray = open_tray();
  EXPECT_TRUE(tray) << tray.error().render();
  return tray ? std::move(*tray) : nullptr;
}

TEST(TrayWindow, IsAHiddenTopLevelWindowOfItsOwnClassThatGoesWithTheTray) {
  auto tray = opened_tray();
  ASSERT_NE(tray, nullptr);
  const HWND window = tray_window();
  ASSERT_NE(window, nullptr) << "no top-level KorrimandTrayIcon window";
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), nullptr);
  // Not the daemon channel's class: a tray alone must not look like a running daemon.
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"KorrimandTray", nullptr), nullptr);
  tray.reset();
  EXPECT_FALSE(IsWindow(window));
}

TEST(TrayWindow, TheIconsCallbackOpensTheMenuForASelectionOrTheContextMenuOnly) {
  struct Case {
    WORD event;
    bool opens;
  };
  const Case cases[] = {
      {0x400, true},           // NIN_SELECT
      {0x401, true},           // NIN_KEYSELECT
      {WM_CONTEXTMENU, true},  // 0x7B
      {WM_MOUSEMOVE, false},  {WM_LBUTTONDOWN, false}, {WM_LBUTTONUP, false},
      {WM_RBUTTONUP, false},  {0x402, false},          {0x406, false},  // NIN_BALLOONSHOW, NIN_POPUPOPEN
  };
  auto tray = opened_tray();
  ASSERT_NE(tray, nullptr);
  for (const Case c : cases) {
    ASSERT_TRUE(PostMessageW(tray_window(), WM_APP + 1, 0, MAKELPARAM(c.event, 1)));
    const auto events = tray->take_events();
    if (c.opens) EXPECT_EQ(events, (std::vector<TrayEvent>{TrayEvent{Kind::open_menu, 0}})) << c.event;
    else EXPECT_EQ(events, std::vector<TrayEvent>{}) << c.event;
    EXPECT_EQ(callback_opens_menu(MAKELPARAM(c.event, 1)), c.opens) << c.event;
  }
}

// The shell broadcasts "TaskbarCreated" to the top-level windows when it starts again; a
// message-only window would never hear it.
TEST(TrayWindow, TheBroadcastTaskbarCreatedIsTheAreaRestarting) {
  auto tray = opened_tray();
  ASSERT_NE(tray, nullptr);
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  ASSERT_NE(taskbar_created, 0u);
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, taskbar_created, 0, 0));
  const std::array<const Waitable*, 1> sources = {tray.get()};
  auto ready = wait_any(sources, 10s);
  ASSERT_TRUE(ready) << ready.error().render();
  EXPECT_EQ(*ready, ReadySources{true});
  EXPECT_EQ(tray->take_events(), (std::vector<TrayEvent>{TrayEvent{Kind::area_restarted, 0}}));
  EXPECT_EQ(tray->take_events(), std::vector<TrayEvent>{});
}

TEST(TrayWindow, AtMost32EventsWaitForTheLoop) {
  auto tray = opened_tray();
  ASSERT_NE(tray, nullptr);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(PostMessageW(tray_window(), WM_APP + 1, 0, MAKELPARAM(0x400, 1)));
  EXPECT_EQ(tray->take_events().size(), 32u);
  ASSERT_TRUE(PostMessageW(tray_window(), WM_APP + 1, 0, MAKELPARAM(0x7B, 1)));
  EXPECT_EQ(tray->take_events().size(), 1u);
}

// Under Xvfb there is no X system tray, yet Wine's explorer takes the icon (it keeps it itself), its
// changes and balloons. A "TaskbarCreated" that Wine did not send leaves the icon in its area, so the
// add that follows is refused and the modify finds the icon.
TEST(NotificationArea, WineTakesTheIconItsUpdatesAndBalloons) {
  auto tray = opened_tray();
  ASSERT_NE(tray, nullptr);
  const auto added = tray->show(false, "Korrimand - no deck connected");
  ASSERT_TRUE(added) << added.error().render();
  const auto modified = tray->show(true, "Korrimand - panel 0x9341");
  EXPECT_TRUE(modified) << modified.error().render();
  for (const auto icon : {BalloonIcon::info, BalloonIcon::warning, BalloonIcon::error}) {
    const auto shown = tray->balloon("Korrimand", "Already running", icon);
    EXPECT_TRUE(shown) << shown.error().render();
  }
  // After the area restarted the icon is added again, not modified.
  ASSERT_TRUE(PostMessageW(tray_window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0));
  EXPECT_EQ(tray->take_events(), (std::vector<TrayEvent>{TrayEvent{Kind::area_restarted, 0}}));
  const auto again = tray->show(false, std::string(300, 't'));  // a tooltip longer than the field is cut
  EXPECT_TRUE(again) << again.error().render();
}

TEST(NotifyText, IsCutToLeaveRoomForTheNulAndNeverSplitsAPair) {
  struct Case {
    std::wstring text;
    std::wstring stored;
  };
  const Case cases[] = {
      {L"", L""},
      {L"abc", L"abc"},
      {L"abcdefg", L"abcdefg"},    // 7 units: the field's 8 with the NUL
      {L"abcdefgh", L"abcdefg"},
      {L"abcdef\U0001D11E", L"abcdef"},  // the pair would straddle the end: both halves go
      {L"abcde\U0001D11E", L"abcde\U0001D11E"},
  };
  for (const auto& c : cases) {
    std::array<wchar_t, 8> field;
    field.fill(L'#');
    copy_cut(field, c.text);
    EXPECT_EQ(std::wstring(field.data()), c.stored);
  }
}

struct ReadItem {
  UINT id;
  UINT state;
  std::wstring text;
  bool operator==(const ReadItem&) const = default;
};

void PrintTo(const ReadItem& item, std::ostream* out) {
  *out << "{id " << item.id << ", state 0x" << std::hex << item.state << std::dec << ", " << testing::PrintToString(item.text) << "}";
}

std::vector<ReadItem> read_menu(HMENU menu) {
  std::vector<ReadItem> items;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const auto position = static_cast<UINT>(i);
    std::array<wchar_t, 128> text{};
    GetMenuStringW(menu, position, text.data(), static_cast<int>(text.size()), MF_BYPOSITION);
    const UINT state = GetMenuState(menu, position, MF_BYPOSITION);
    // Wine reports a separator grayed as well; only its being one matters.
    if ((state & MF_SEPARATOR) != 0) {
      items.push_back({0, MF_SEPARATOR, text.data()});
      continue;
    }
    items.push_back({GetMenuItemID(menu, i), state & (MF_GRAYED | MF_CHECKED), text.data()});
  }
  return items;
}

TEST(PopupMenu, HoldsTheItemsInOrderWithTheirIdsAndStates) {
  TrayMenuItem separator;
  separator.separator = true;
  const std::vector<TrayMenuItem> items = {
      {0, "Connected - profile: R&D", false},
      separator,
      {1, "Open Studio"},
      {8, "Update deck firmware", false},
      {4, "Pin auto-follow", true, true},
      {5, "Start with Windows", true, false},
      {6, "Öffnen ☕"},
  };
  auto menu = build_popup_menu(items);
  ASSERT_TRUE(menu) << menu.error().render();
  EXPECT_EQ(read_menu(*menu), (std::vector<ReadItem>{
                                  {0, MF_GRAYED, L"Connected - profile: R&&D"},
                                  {0, MF_SEPARATOR, L""},
                                  {1, 0, L"Open Studio"},
                                  {8, MF_GRAYED, L"Update deck firmware"},
                                  {4, MF_CHECKED, L"Pin auto-follow"},
                                  {5, 0, L"Start with Windows"},
                                  {6, 0, L"\u00d6ffnen \u2615"},
                              }));
  DestroyMenu(*menu);
}

}  // namespace
}  // namespace korrimand::platform
