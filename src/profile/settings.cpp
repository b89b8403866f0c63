#include "profile/settings.h"

#include <algorithm>

namespace korrimand {

std::string_view reading_name(Reading reading) {
  switch (reading) {
    case Reading::cpu:
      return "cpu";
    case Reading::ram:
      return "ram";
    case Reading::down:
      return "down";
    case Reading::up:
      return "up";
    case Reading::disk_used:
      return "disk_used";
    case Reading::disk_busy:
      return "disk_busy";
    case Reading::gpu:
      return "gpu";
    case Reading::temp:
      return "temp";
    case Reading::battery:
      return "battery";
    case Reading::uptime:
      return "uptime";
  }
  return "cpu";
}

std::string_view reading_label(Reading reading) {
  switch (reading) {
    case Reading::cpu:
      return "CPU";
    case Reading::ram:
      return "memory";
    case Reading::down:
      return "download";
    case Reading::up:
      return "upload";
    case Reading::disk_used:
      return "disk space";
    case Reading::disk_busy:
      return "disk activity";
    case Reading::gpu:
      return "GPU";
    case Reading::temp:
      return "temperature";
    case Reading::battery:
      return "battery";
    case Reading::uptime:
      return "uptime";
  }
  return "CPU";
}

std::optional<Reading> reading_from_name(std::string_view name) {
  const auto found =
      std::find_if(all_readings.begin(), all_readings.end(), [&](Reading r) { return reading_name(r) == name; });
  if (found == all_readings.end()) return std::nullopt;
  return *found;
}

}  // namespace korrimand
