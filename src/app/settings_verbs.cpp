// The verbs that show and switch the one-value settings: brightness and the usage log.

#include <algorithm>

#include "base/clock.h"
#include "home/daemon_requests.h"
#include "app/verbs.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "home/one_value_settings.h"
#include "platform/files.h"
#include "profile/profiles_folder.h"
#include "usage/usage_top.h"

namespace korrimand {
namespace {

std::string usage_log_path() { return utf8_of(data_dir() / usage::usage_log_file); }

Status switch_usage_log(bool on) {
  // The setting is stored first; the messages print only once the change has been written.
  if (auto written = set_usage_log(on); !written) return written;
  if (on) {
    log_line(fmt::format("usage log on - {}", usage_log_path()));
    log_line("delete that file to discard what has been collected");
  } else {
    log_line("usage log off; the file already written is left alone");
  }
  return {};
}

void show_usage_log_state() {
  log_line(fmt::format("usage log {} - {}", usage_log_on() ? "on" : "off", usage_log_path()));
  log_line("records which tile you pressed and which app was in front. Never the window");
  log_line("title, and it never leaves this machine. `korrimand usage on|off`");
  log_line("`korrimand usage top <profile>` shows what it has learned");
}

// The report for one profile, from the usage log named after it or else the data folder's. A name no
// profile has is reported by tile positions alone.
Status usage_top_verb(std::span<const std::string> args) {
  // args[2] exists here: usage_verb checks for at least three arguments before calling.
  const std::string& name = args[2];
  // An optional fourth argument names another log file; without it the data folder's usage log is
  // read.
  const auto file = args.size() > 3 ? path_from_utf8(args[3]) : data_dir() / usage::usage_log_file;
  log_line(fmt::format("reading the usage log at {}", utf8_of(file)));
  const auto log = context(platform::read_file(file, usage::usage_log_read_limit), "reading the usage log at {}", utf8_of(file));
  if (!log) return fail(log.error());
  const auto profiles = load_profiles(profiles_dir());
  if (!profiles) return fail(profiles.error());
  const auto found = std::ranges::find(*profiles, name, &Profile::name);
  // Only the first profile with exactly that name is used; no match leaves a null pointer, which
  // usage_top is handed as is.
  const Profile* profile = found == profiles->end() ? nullptr : &*found;
  for (const auto& line : usage::usage_top(name, profile, *log, unix_seconds_now())) log_line(line);
  return {};
}

}  // namespace

Status brightness_verb(const Invocation& call) {
  if (call.args.size() < 2) {
    log_line(fmt::format("brightness {} (0-100)", brightness()));
    return {};
  }
  const auto value = parse_byte(call.args[1]);
  // A parsed value above 100, such as 150, is refused with the same message as text that does not
  // parse.
  if (!value || *value > 100) return fail("brightness must be 0-100");
  // A value that did not reach its file would be gone at the next start.
  if (auto stored = set_brightness(*value); !stored) return stored;
  log_line(fmt::format("brightness {}; re-rendering icons", *value));
  // When a running daemon takes the sync, it does the re-rendering; only when none takes it does
  // this process sync the deck itself.
  auto handed = hand_sync(false);
  // A failed hand-off is returned as an error, not treated as a reason to sync directly.
  if (!handed) return std::unexpected(handed.error());
  if (*handed == HandOff::taken) {
    log_line("asked the running deck daemon to sync");
    return {};
  }
  return direct_sync(false);
}

// With no argument the verb only reports the current state and where the log lives.
Status usage_verb(const Invocation& call) {
  if (call.args.size() < 2) {
    show_usage_log_state();
    return {};
  }
  const std::string& command = call.args[1];
  if (command == "on") return switch_usage_log(true);
  if (command == "off") return switch_usage_log(false);
  if (command == "top") {
    // `top` needs a profile name; a log file after it is optional.
    if (call.args.size() < 3) return fail("which profile? e.g. `korrimand usage top developer`");
    return usage_top_verb(call.args);
  }
  return fail("usage takes on, off or top, not {}", command);
}

}  // namespace korrimand
