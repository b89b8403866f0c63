// The user's layout is the one of the thread that first asks (GetKeyboardLayout(0)); the US layout is
// loaded by its id without activating it. A character is found on the user's layout by VkKeyScanExW,
// its key's scan code names the same physical key on the US layout, and that key's unshifted
// character there is the answer.

#include "platform/keyboard_layout.h"

#include <windows.h>

#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

struct Layouts {
  HKL user = nullptr;
  HKL us = nullptr;
  Status readable;
};

Status read_layouts(Layouts& layouts) {
  layouts.user = GetKeyboardLayout(0);
  if (layouts.user == nullptr) return fail("the keyboard layout of this session cannot be read");
  // KLF_NOTELLSHELL: the layout is only looked at, so the shell's layout list needs no news of it.
  layouts.us = LoadKeyboardLayoutW(L"00000409", KLF_NOTELLSHELL);
  if (layouts.us == nullptr) {
    return fail(wrap(windows_error(GetLastError()), "the US keyboard layout (00000409) cannot be loaded"));
  }
  return {};
}

const Layouts& layouts() {
  static const Layouts loaded = [] {
    Layouts result;
    result.readable = read_layouts(result);
    return result;
  }();
  return loaded;
}

// VkKeyScanExW's shift state: bit 0 Shift, bit 1 Ctrl, bit 2 Alt (AltGr is Ctrl and Alt), higher bits
// the keyboard's own modifiers (Hankaku and the like).
constexpr unsigned shift_bit = 1;

}  // namespace

Status keyboard_layout_readable() {
  return layouts().readable;
}

std::optional<UsKey> us_key_for(char character) {
  const Layouts& loaded = layouts();
  if (!loaded.readable) return std::nullopt;
  const SHORT found = VkKeyScanExW(static_cast<wchar_t>(static_cast<unsigned char>(character)), loaded.user);
  if (found == -1) return std::nullopt;
  const auto virtual_key = static_cast<UINT>(found & 0xFF);
  const auto shift_state = static_cast<unsigned>((found >> 8) & 0xFF);
  if ((shift_state & ~shift_bit) != 0) return std::nullopt;
  const UINT scan_code = MapVirtualKeyExW(virtual_key, MAPVK_VK_TO_VSC, loaded.user);
  if (scan_code == 0) return std::nullopt;
  const UINT us_virtual_key = MapVirtualKeyExW(scan_code, MAPVK_VSC_TO_VK, loaded.us);
  if (us_virtual_key == 0) return std::nullopt;
  // The top bit marks a dead key; the character is in the low word, upper-case for letters.
  const UINT us = MapVirtualKeyExW(us_virtual_key, MAPVK_VK_TO_CHAR, loaded.us) & 0xFFFF;
  if (us < 0x21 || us > 0x7E) return std::nullopt;
  char result = static_cast<char>(us);
  if (result >= 'A' && result <= 'Z') result = static_cast<char>(result - 'A' + 'a');
  return UsKey{result, (shift_state & shift_bit) != 0};
}

}  // namespace korrimand::platform
