#include "app/entry.h"

#include "app/command_line.h"
#include "app/verbs.h"
#include "base/data_dir.h"
#include "base/log.h"
#include "base/one_value_settings.h"
#include "platform/console.h"

namespace korrimand {
namespace {

void start_up() {
  set_console_flag(platform::attach_console());
  load_one_value_settings(data_dir());
}

int report_outcome(const Status& outcome) {
  if (outcome) return 0;
  const auto text = outcome.error().render();
  log_line("error: " + text);
  if (!console_flag()) platform::show_error_message("Korrimand", text);
  return 1;
}

}  // namespace

int run_program(const std::vector<std::string>& args) {
  start_up();
  const std::string_view verb = args.empty() ? std::string_view() : std::string_view(args.front());
  const auto function = find_verb(verb);
  if (!function) {
    log_line(unknown_command_line(verb));
    return 2;
  }
  return report_outcome((*function)(Invocation{args, force_flag(args)}));
}

}  // namespace korrimand
