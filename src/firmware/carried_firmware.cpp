#include "firmware/carried_firmware.h"

namespace korrimand {

// The image itself becomes a build input with the firmware updater; until then only its version
// is known.
std::string carried_firmware_version_text() { return "0.2.1"; }

}  // namespace korrimand
