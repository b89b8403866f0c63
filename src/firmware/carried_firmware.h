#pragma once

#include <string>

namespace korrimand {

/// The version of the firmware image that the program carries, as "{}.{}.{}".
[[nodiscard]] std::string carried_firmware_version_text();

}  // namespace korrimand
