#pragma once
// The pieces of the tray backend (tray_win32.cpp) that can be checked without a notification area or
// a user to click: text cut into the fixed fields of NOTIFYICONDATAW, the reading of the icon's
// callback message, and the popup menu's items. Only the win32 backends include this.

#include <windows.h>

#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/tray.h"

namespace korrimand::platform {

/// Copies `text` into a fixed field, cut so that its terminating NUL fits (a tooltip keeps 127
/// units of 128), never between the two halves of a surrogate pair.
void copy_cut(std::span<wchar_t> field, std::wstring_view text);

/// Whether the icon's callback message (low word of lParam under NOTIFYICON_VERSION_4) asks for the
/// menu: NIN_SELECT (a click), NIN_KEYSELECT (the keyboard) or WM_CONTEXTMENU (a right click).
[[nodiscard]] bool callback_opens_menu(LPARAM lparam);

/// The popup menu of the items, in order: strings (grayed when disabled, checked when checked) and
/// separators; "&" shows as itself. The caller destroys it (DestroyMenu).
[[nodiscard]] Result<HMENU> build_popup_menu(const std::vector<TrayMenuItem>& items);

}  // namespace korrimand::platform
