/*
 * Cuts text into the tray's fixed fields, reads the icon's callback message and builds its popup
 * menu from the items. Each function stands alone and needs no tray window.
 */
#include "platform/win32/notify_area.h"

#include <algorithm>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

constexpr WORD nin_select = 0x400;
constexpr WORD nin_keyselect = 0x401;
constexpr WORD context_menu = 0x7B;  // WM_CONTEXTMENU

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// A menu reads "&" as the mark of an access key: a profile called "R&D" would show as "RD".
std::wstring menu_text(std::string_view text) {
  std::wstring wide;
  for (const wchar_t unit : to_wide(text)) {
    // "R&D" becomes "R&&D", which the menu shows as "R&D".
    if (unit == L'&') wide += L'&';
    wide += unit;
  }
  return wide;
}

}  // namespace

void copy_cut(std::span<wchar_t> field, std::wstring_view text) {
  if (field.empty()) return;
  // For a 128-unit field and 200 units of text, 127 are copied and the NUL goes at 127.
  std::size_t length = std::min(text.size(), field.size() - 1);
  // Only a cut text loses a trailing high surrogate: if unit 126 is one, 126 units are copied.
  if (length < text.size() && length > 0 && is_high_surrogate(text[length - 1])) --length;
  text.copy(field.data(), length);
  field[length] = L'\0';
}

bool callback_opens_menu(LPARAM lparam) {
  const WORD event = LOWORD(lparam);
  return event == nin_select || event == nin_keyselect || event == context_menu;
}

Result<HMENU> build_popup_menu(const std::vector<TrayMenuItem>& items) {
  const HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return fail_last_error("creating the tray menu");
  for (const auto& item : items) {
    BOOL added = FALSE;
    if (item.separator) {
      added = AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      const UINT flags = MF_STRING | (item.enabled ? 0u : MF_GRAYED) | (item.checked ? MF_CHECKED : 0u);
      added = AppendMenuW(menu, flags, static_cast<UINT_PTR>(item.id), menu_text(item.text).c_str());
    }
    // The menu built so far is destroyed, so a failure leaves the caller no handle to free; a
    // separator is named "-" in the message.
    if (!added) {
      auto failed = fail_last_error("adding \"{}\" to the tray menu", item.separator ? "-" : item.text);
      DestroyMenu(menu);
      return failed;
    }
  }
  return menu;
}

}  // namespace korrimand::platform
