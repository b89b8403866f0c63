// `flash`: through the running daemon when there is one, else straight through the bootloader.

#include "app/command_line.h"
#include "home/daemon_requests.h"
#include "app/verbs.h"
#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "home/device_record.h"
#include "home/log.h"
#include "base/text.h"
#include "firmware/carried_firmware.h"
#include "firmware/flash.h"
#include "link/discovery.h"
#include "link/handshake.h"
#include "platform/files.h"

namespace korrimand {
namespace {

// The daemon's record of the deck says it already runs the carried firmware and nothing is wrong.
bool daemon_reports_carried_firmware(const Version& carried) {
  const auto record = read_device_record(data_dir());
  return record && record->firmware == carried && record->unusable_because.empty();
}

void log_already_current(const Version& carried) {
  log_line(fmt::format("deck already runs firmware {}; use --force to write it anyway", format_version(carried)));
}

// Asks the running firmware its version; true when writing can be skipped.
bool deck_runs_carried_firmware(const Version& carried) {
  auto found = link::discover();
  if (!found && found.error().refused) {
    // It answered, on another protocol: it runs other firmware, whatever its version says.
    log_line(found.error().error.render());
    log_line(fmt::format("deck runs {}, updating to {}", link::firmware_text(*found.error().refused),
                         format_version(carried)));
    return false;
  }
  if (!found) {
    log_line(fmt::format("no running firmware answered ({}); trying the bootloader anyway", found.error().error));
    return false;
  }
  const auto deck_version = link::firmware_version(*found->device);
  if (deck_version == carried) return true;
  log_line(fmt::format("deck runs {}, updating to {}", format_version(deck_version), format_version(carried)));
  return false;
}

}  // namespace

Status flash_verb(const Invocation& call) {
  std::optional<std::filesystem::path> file;
  if (const auto files = positionals(call.args, 1); !files.empty()) file = path_from_utf8(files.front());
  const auto carried = carried_firmware_version();
  if (!file && !carried) return fail("{}", no_carried_firmware_message);
  const auto label = file ? utf8_of(*file) : fmt::format("firmware {}", format_version(*carried));
  const bool check_current = !file && !call.force;

  if (daemon_running()) {
    if (check_current && daemon_reports_carried_firmware(*carried)) {
      log_already_current(*carried);
      return {};
    }
    auto handed = hand_flash(file);
    if (!handed) return std::unexpected(handed.error());
    if (*handed == HandOff::taken) {
      log_line(fmt::format("asked the running deck daemon to flash {}; watch its tray balloon", label));
      return {};
    }
  }
  if (check_current && deck_runs_carried_firmware(*carried)) {
    log_already_current(*carried);
    return {};
  }
  auto flashed = flash_firmware(file, [](std::string_view line) { log_line(fmt::format("  {}", line)); });
  if (!flashed) return flashed;
  log_line(fmt::format("{} written", label));
  return {};
}

}  // namespace korrimand
