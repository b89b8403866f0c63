/*
 * The Windows build's wording is one constant table, built at compile time and kept for the whole
 * process, so the returned reference stays valid and every call returns the same object.
 */
#include "platform/wording.h"

namespace korrimand::platform {

const SystemWording& system_wording() {
  // Designated initialisers must follow the member order of SystemWording.
  static constexpr SystemWording wording{
      .example_programs = "olk.exe, outlook.exe",
      .example_app = "code.exe",
      .autostart_failed = "Could not update the Windows startup entry",
      .tray_registered = " (Windows 11 puts new icons in the overflow flyout)",
      .temperature_missing = "temperature needs a thermal zone Windows exposes; many desktops have none",
      .run_downloaded_update =
          "the installer is in the folder shown - run it from there; Windows will warn, because this build is unsigned",
      .installing_update =
          "Windows will warn that the publisher is unknown: this build is not code-signed. More info \xe2\x86\x92 Run anyway.",
      .file_manager = "Explorer",
  };
  return wording;
}

}  // namespace korrimand::platform
