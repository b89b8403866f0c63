#pragma once
// The media keys go through powershell: WScript.Shell's SendKeys with the key's token.

#include <string>
#include <vector>

#include "platform/key_input.h"

namespace korrimand::platform {

/// The program and arguments that press the media key: powershell with the SendKeys script.
[[nodiscard]] std::vector<std::string> send_keys_command(MediaKey key);

}  // namespace korrimand::platform
