// Keys go into the input queue with one SendInput call for the whole list, so no other input comes
// between them; the layout asked is the calling thread's (VkKeyScanW).

#include "platform/key_input.h"

#include <windows.h>

#include <array>
#include <vector>

#include "platform/process.h"
#include "platform/win32/send_keys.h"

namespace korrimand::platform {

static_assert(sizeof(INPUT) == 40, "SendInput takes 40-byte records on 64-bit Windows");

Status send_inputs(std::span<const KeyEvent> events, std::string_view label) {
  if (events.empty()) return {};
  std::vector<INPUT> inputs(events.size());
  for (std::size_t index = 0; index < events.size(); ++index) {
    const KeyEvent& event = events[index];
    KEYBDINPUT& key = inputs[index].ki;
    inputs[index].type = INPUT_KEYBOARD;
    key.wVk = event.virtual_key;
    key.wScan = event.virtual_key == 0 ? static_cast<WORD>(event.unit) : 0;
    key.dwFlags = (event.virtual_key == 0 ? KEYEVENTF_UNICODE : 0) | (event.up ? KEYEVENTF_KEYUP : 0);
    key.time = 0;
    key.dwExtraInfo = 0;
  }
  const UINT injected = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (injected < inputs.size()) {
    return fail("{} {} of {} key events - is the focused window elevated?", label, injected, inputs.size());
  }
  return {};
}

Result<std::optional<std::uint16_t>> layout_key_for(char16_t character) {
  const SHORT answer = VkKeyScanW(static_cast<WCHAR>(character));
  if (answer == -1) return std::optional<std::uint16_t>{};
  return static_cast<std::uint16_t>(answer);
}

std::vector<std::string> send_keys_command(MediaKey key) {
  static constexpr std::array<const char*, 7> tokens{
      "{MEDIA_PLAY_PAUSE}", "{MEDIA_NEXT_TRACK}", "{MEDIA_PREV_TRACK}", "{MEDIA_STOP}",
      "{VOLUME_MUTE}",      "{VOLUME_UP}",        "{VOLUME_DOWN}",
  };
  return {"powershell", "-NoProfile", "-WindowStyle", "Hidden", "-Command",
          fmt::format("(New-Object -ComObject WScript.Shell).SendKeys('{}')", tokens[static_cast<std::size_t>(key)])};
}

Status press_media_key(MediaKey key) {
  const auto command = send_keys_command(key);
  return start_detached(command);
}

}  // namespace korrimand::platform
