/*
 * Supplies the Linux texts the shared code shows to the user: example programs, install hints,
 * error messages and the name of the file manager, all gathered in one constant record.
 */
#include "platform/wording.h"

namespace korrimand::platform {

const SystemWording& system_wording() {
  // Being static and constexpr, the record is fixed at compile time, so the returned reference
  // stays valid for the whole process.
  static constexpr SystemWording wording{
      .example_programs = "thunderbird, evolution",
      .example_app = "code",
      .autostart_failed = "Could not update the log-in autostart entry",
      .tray_registered = "",
      .temperature_missing = "temperature needs a thermal zone under /sys/class/thermal; many desktops have none",
      .run_downloaded_update = "the update is in the folder shown - install it from there",
      .installing_update = "Install it with your package manager: sudo apt install ./FILE in the folder shown.",
      .file_manager = "the file manager",
  };
  return wording;
}

}  // namespace korrimand::platform
