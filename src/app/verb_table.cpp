#include <array>
#include <utility>

#include "app/verbs.h"
#include "home/log.h"
#include "base/version.h"
#include "daemon/daemon.h"
#include "firmware/carried_firmware.h"
#include "studio/studio_window.h"

namespace korrimand {
namespace {

// Compared exactly and in this order; the first match runs.
constexpr std::array<std::pair<std::string_view, VerbFunction>, 21> verb_table{{
    {"", studio_verb},
    {"run", run_verb},
    {"sync", sync_verb},
    {"export", export_verb},
    {"info", info_verb},
    {"calibrate", calibrate_verb},
    {"factory", factory_verb},
    {"selftest", selftest_verb},
    {"init", init_verb},
    {"package", package_verb},
    {"packages", package_verb},
    {"deck", deck_verb},
    {"profile", deck_verb},
    {"studio", studio_verb},
    {"brightness", brightness_verb},
    {"usage", usage_verb},
    {"notify", notify_verb},
    {"flash", flash_verb},
    {"version", version_verb},
    {"--version", version_verb},
    {"-V", version_verb},
}};

}  // namespace

Status run_verb(const Invocation&) { return daemon::run_daemon(); }

Status studio_verb(const Invocation&) { return studio::run_studio(); }

std::optional<VerbFunction> find_verb(std::string_view name) {
  for (const auto& [verb, function] : verb_table) {
    if (verb == name) return function;
  }
  return std::nullopt;
}

std::string unknown_command_line(std::string_view verb) {
  return fmt::format(
      "unknown command {}; try: run | studio | sync | export | info | init | package | deck | brightness | "
      "usage | notify | calibrate | selftest | factory | flash | version",
      verb);
}

Status version_verb(const Invocation&) {
  log_line(fmt::format("Korrimand {} ({})", program_version, carried_firmware_description()));
  return {};
}

}  // namespace korrimand
