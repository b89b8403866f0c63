#include <array>
#include <utility>

#include "app/verbs.h"
#include "home/log.h"
#include "base/version.h"
#include "daemon/daemon.h"
#include "firmware/carried_firmware.h"

namespace korrimand {
namespace {

// Verbs whose work lives in subsystems this build does not have yet; they say so instead of
// pretending to succeed.
template <const char* Name>
Status not_built(const Invocation&) {
  return fail("{} is not built into this version of Korrimand yet", Name);
}

constexpr char studio_name[] = "studio";
constexpr char calibrate_name[] = "calibrate";
constexpr char factory_name[] = "factory";
constexpr char selftest_name[] = "selftest";

// Compared exactly and in this order; the first match runs.
constexpr std::array<std::pair<std::string_view, VerbFunction>, 21> verb_table{{
    {"", not_built<studio_name>},
    {"run", run_verb},
    {"sync", sync_verb},
    {"export", export_verb},
    {"info", info_verb},
    {"calibrate", not_built<calibrate_name>},
    {"factory", not_built<factory_name>},
    {"selftest", not_built<selftest_name>},
    {"init", init_verb},
    {"package", package_verb},
    {"packages", package_verb},
    {"deck", deck_verb},
    {"profile", deck_verb},
    {"studio", not_built<studio_name>},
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
