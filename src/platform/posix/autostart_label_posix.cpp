#include "platform/autostart.h"

namespace korrimand::platform {

// Linux has no "Windows startup": the entry is the desktop's log-in autostart.
std::string_view autostart_label() { return "Start at log-in"; }

}  // namespace korrimand::platform
