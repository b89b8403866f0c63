#include "app/entry.h"

#include <exception>
#include <new>

#include "app/command_line.h"
#include "app/verbs.h"
#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "home/one_value_settings.h"
#include "platform/console.h"
#include "profile/starters.h"

namespace korrimand {
namespace {

// A new user starts from the starter profiles and the sample picture rather than an empty folder;
// a deleted sample comes back at every start. `init` writes the starters itself, file by file, so
// writing them first would have it report its own work as profiles that already existed.
void provision_profiles_folder(std::string_view verb) {
  const auto profiles = profiles_dir();
  if (const int written = verb == "init" ? 0 : provision_starter_profiles(profiles); written > 0) {
    log_line(fmt::format("first run: wrote {} starter profile(s) to {}", written, utf8_of(profiles)));
  }
  if (restore_sample_backdrop(profiles)) {
    log_line(fmt::format("first run: wrote {} to the profiles folder", sample_backdrop_name));
  }
}

void start_up(std::string_view verb) {
  set_console_flag(platform::attach_console());
  platform::set_taskbar_identity("tamsell.Korrimand");
  const auto data_folder = data_dir();
  load_one_value_settings(data_folder);
  provision_profiles_folder(verb);
}

int report_outcome(const Status& outcome) {
  if (outcome) return 0;
  const auto text = outcome.error().render();
  log_line("error: " + text);
  if (!console_flag()) platform::show_error_message("Korrimand", text);
  return 1;
}

}  // namespace

Status catch_everything(const std::function<Status()>& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& thrown) {
    return fail("unexpected failure: {}", thrown.what());
  } catch (...) {
    return fail("unexpected failure");
  }
}

int run_program(const std::vector<std::string>& args) {
  const std::string_view verb = args.empty() ? std::string_view() : std::string_view(args.front());
  if (auto started = catch_everything([&] { start_up(verb); return Status{}; }); !started) return report_outcome(started);
  const auto function = find_verb(verb);
  if (!function) {
    log_line(unknown_command_line(verb));
    return 2;
  }
  const Invocation call{args, force_flag(args)};
  const VerbFunction work = asks_for_help(args) ? verb_usage : *function;
  return report_outcome(catch_everything([&] { return work(call); }));
}

}  // namespace korrimand
