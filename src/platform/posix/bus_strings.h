#pragma once
// Reading a string array ("as") out of an sd-bus message, for the backends on the session bus.

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace korrimand::platform {

/// Appends the strings of the next "as" argument to `into`; sd-bus's negative errno on failure.
inline int read_bus_strings(sd_bus_message* message, std::vector<std::string>& into) {
  char** strings = nullptr;
  const int r = sd_bus_message_read_strv(message, &strings);
  if (r < 0) return r;
  for (char** s = strings; s != nullptr && *s != nullptr; ++s) {
    into.emplace_back(*s);
    free(*s);
  }
  free(strings);
  return 0;
}

}  // namespace korrimand::platform
