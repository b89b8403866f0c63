#pragma once
// The few texts that name this system's own programs, places and parts. Each build says them in its
// system's terms; everything else the program says is shared.

#include <string_view>

namespace korrimand::platform {

struct SystemWording {
  /// Programs to show in a title rule's example.
  std::string_view example_programs;
  /// A program to show in an "app is" condition's example.
  std::string_view example_app;
  /// The balloon when the start-at-log-in entry could not be changed.
  std::string_view autostart_failed;
  /// Said after the tray icon is registered, or empty.
  std::string_view tray_registered;
  /// Why the temperature reading may be missing.
  std::string_view temperature_missing;
  /// What to do with a downloaded update of an installed copy.
  std::string_view run_downloaded_update;
  /// What the system will say when the downloaded update is installed.
  std::string_view installing_update;
  /// The program that shows a folder.
  std::string_view file_manager;
};

[[nodiscard]] const SystemWording& system_wording();

}  // namespace korrimand::platform
