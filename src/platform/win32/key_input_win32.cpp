// Keys go into the input queue with one SendInput call for the whole list, so no other input comes
// between them; the layout asked is the calling thread's (VkKeyScanW).

#include "platform/key_input.h"

#include <windows.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/win32/send_keys.h"

namespace korrimand::platform {

// The record size is fixed here because SendInput is told sizeof(INPUT); a 32-bit build, whose
// INPUT is smaller, stops at this check.
static_assert(sizeof(INPUT) == 40, "SendInput takes 40-byte records on 64-bit Windows");

namespace {

// The virtual keys of the keys that are not in a run (letters, digits, F-keys, the keypad's digits).
constexpr std::array<std::pair<Key, BYTE>, 38> named_virtual_keys{{
    {Key::numpad_multiply, VK_MULTIPLY}, {Key::numpad_add, VK_ADD},       {Key::numpad_separator, VK_SEPARATOR},
    {Key::numpad_subtract, VK_SUBTRACT}, {Key::numpad_decimal, VK_DECIMAL}, {Key::numpad_divide, VK_DIVIDE},
    {Key::backspace, VK_BACK},           {Key::tab, VK_TAB},              {Key::enter, VK_RETURN},
    {Key::escape, VK_ESCAPE},            {Key::space, VK_SPACE},          {Key::page_up, VK_PRIOR},
    {Key::page_down, VK_NEXT},           {Key::end, VK_END},              {Key::home, VK_HOME},
    {Key::left, VK_LEFT},                {Key::up, VK_UP},                {Key::right, VK_RIGHT},
    {Key::down, VK_DOWN},                {Key::insert, VK_INSERT},        {Key::delete_key, VK_DELETE},
    {Key::shift, VK_SHIFT},              {Key::control, VK_CONTROL},      {Key::alt, VK_MENU},
    {Key::left_gui, VK_LWIN},            {Key::minus, VK_OEM_MINUS},      {Key::equals, VK_OEM_PLUS},
    {Key::left_bracket, VK_OEM_4},       {Key::right_bracket, VK_OEM_6},  {Key::backslash, VK_OEM_5},
    {Key::semicolon, VK_OEM_1},          {Key::apostrophe, VK_OEM_7},     {Key::grave, VK_OEM_3},
    {Key::comma, VK_OEM_COMMA},          {Key::period, VK_OEM_PERIOD},    {Key::slash, VK_OEM_2},
    {Key::iso_extra, VK_OEM_102},        {Key::oem_8, VK_OEM_8},
}};

// The Brazilian keys have no names in the system's headers.
constexpr BYTE abnt_c1 = 0xC1;
constexpr BYTE abnt_c2 = 0xC2;

// Each run maps by the key's offset from the run's first key: Key::c is offset 2 from Key::a and
// gives 'A' + 2, the virtual key of C; Key::f5 gives VK_F1 + 4.
BYTE virtual_key_of(Key key) {
  if (const auto letter = key_offset(key, Key::a, 26)) return static_cast<BYTE>('A' + *letter);
  if (const auto digit = key_offset(key, Key::digit_0, 10)) return static_cast<BYTE>('0' + *digit);
  if (const auto function = key_offset(key, Key::f1, 24)) return static_cast<BYTE>(VK_F1 + *function);
  if (const auto pad = key_offset(key, Key::numpad_0, 10)) return static_cast<BYTE>(VK_NUMPAD0 + *pad);
  if (key == Key::abnt_c1) return abnt_c1;
  if (key == Key::abnt_c2) return abnt_c2;
  for (const auto& [named, virtual_key] : named_virtual_keys) {
    if (named == key) return virtual_key;
  }
  // A key with no mapping gives 0, which send_inputs passes on as the virtual key.
  return 0;
}

// Scans the keys from value 1 to key_count, mapping each forward, so the lowest key sharing a
// virtual key wins and the key of value 0 is never returned.
std::optional<Key> key_of_virtual_key(BYTE virtual_key) {
  for (int index = 1; index <= key_count; ++index) {
    const auto key = static_cast<Key>(index);
    if (virtual_key_of(key) == virtual_key) return key;
  }
  return std::nullopt;
}

}  // namespace

// An empty list sends nothing and succeeds; otherwise one INPUT per event, in the events' order.
Status send_inputs(std::span<const KeyEvent> events, std::string_view label) {
  if (events.empty()) return {};
  std::vector<INPUT> inputs(events.size());
  for (std::size_t index = 0; index < events.size(); ++index) {
    const KeyEvent& event = events[index];
    KEYBDINPUT& key = inputs[index].ki;
    inputs[index].type = INPUT_KEYBOARD;
    // A text event carries its UTF-16 unit as the scan code under KEYEVENTF_UNICODE with no
    // virtual key; any other event carries the virtual key and a scan code of 0.
    const bool text = event.key == Key::none;
    key.wVk = text ? 0 : virtual_key_of(event.key);
    key.wScan = text ? static_cast<WORD>(event.unit) : 0;
    key.dwFlags = (text ? KEYEVENTF_UNICODE : 0) | (event.up ? KEYEVENTF_KEYUP : 0);
    // A time of 0 lets the system stamp each event itself.
    key.time = 0;
    key.dwExtraInfo = 0;
  }
  // SendInput answers with how many events it put in the queue.
  const UINT injected = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  // A short count fails with, for example, "typing 0 of 6 key events", label first.
  if (injected < inputs.size()) {
    return fail("{} {} of {} key events - is the focused window elevated?", label, injected, inputs.size());
  }
  return {};
}

// A character no key types gives an empty answer rather than an error: VkKeyScanW returns -1 then.
Result<std::optional<LayoutKey>> layout_key_for(char16_t character) {
  const SHORT answer = VkKeyScanW(static_cast<WCHAR>(character));
  if (answer == -1) return std::optional<LayoutKey>{};
  // The low byte is the key, the high one the modifiers it needs: 1 Shift, 2 Ctrl, 4 Alt.
  const auto key = key_of_virtual_key(LOBYTE(answer));
  // For 'A' on the US layout the answer is 0x0141: low byte 0x41 maps back to Key::a, high byte 1
  // asks for Shift; a virtual key with no Key also gives an empty answer.
  if (!key) return std::optional<LayoutKey>{};
  const BYTE modifiers = HIBYTE(answer);
  return LayoutKey{*key, (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0};
}

// The list is indexed by the MediaKey's value, so its order follows that enum's order.
std::vector<std::string> send_keys_command(MediaKey key) {
  static constexpr std::array<const char*, 7> tokens{
      "{MEDIA_PLAY_PAUSE}", "{MEDIA_NEXT_TRACK}", "{MEDIA_PREV_TRACK}", "{MEDIA_STOP}",
      "{VOLUME_MUTE}",      "{VOLUME_UP}",        "{VOLUME_DOWN}",
  };
  // PowerShell starts without a profile and with a hidden window, then sends the key's token
  // through the WScript.Shell object, e.g. SendKeys('{VOLUME_UP}').
  return {"powershell", "-NoProfile", "-WindowStyle", "Hidden", "-Command",
          fmt::format("(New-Object -ComObject WScript.Shell).SendKeys('{}')", tokens[static_cast<std::size_t>(key)])};
}

Status press_media_key(MediaKey key) {
  const auto command = send_keys_command(key);
  return start_detached(command);
}

}  // namespace korrimand::platform
