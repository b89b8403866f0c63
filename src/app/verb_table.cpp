/*
 * Maps each command-line verb and its aliases to the function that runs it and to the text its
 * help shows. Every lookup goes through one constant table: find_verb turns a typed name into a
 * function, while help, verb_usage and the verb list all print from the same rows. Usage lines
 * echo the name the user typed, so an alias is shown as typed. An empty verb opens Studio instead
 * of counting as unknown.
 */
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app/command_line.h"
#include "app/verbs.h"
#include "home/log.h"
#include "base/version.h"
#include "daemon/daemon.h"
#include "firmware/carried_firmware.h"
#include "platform/system.h"
#include "studio/studio_window.h"

namespace korrimand {
namespace {

// One row per verb: the names it answers to (compared exactly, the first one listed), its work, and
// what its help shows. Names are unique, so the order is only the order of the verb list.
struct Verb {
  // Up to three names; unused slots stay empty, and names[0] is the one the verb list shows.
  std::array<std::string_view, 3> names;
  VerbFunction function;
  // Printed after the typed name in the usage line; when empty, the usage line shows the name
  // alone.
  std::string_view arguments;
  std::string_view purpose;
};

// Declared here because the table below refers to it before its definition.
Status help_verb(const Invocation& call);

// The size must equal the number of rows listed; one row short would leave a default row with
// empty names and a null function.
constexpr std::array<Verb, 17> verb_table{{
    {{"run"}, run_verb, "", "runs the tray daemon until it is told to quit"},
    {{"studio"}, studio_verb, "", "opens Studio on the profiles folder (also with no verb)"},
    {{"sync"}, sync_verb, "[--all | --force]", "compiles the profiles and syncs the deck; --all rewrites every icon"},
    {{"export"}, export_verb, "<folder>", "writes the card image into a folder instead of to a deck"},
    {{"info"}, info_verb, "", "prints the versions, the candidate ports and what the deck reports"},
    {{"init"}, init_verb, "[--force | --all]", "writes the starter profiles; --force overwrites existing ones"},
    {{"package", "packages"}, package_verb,
     "[list | install <file> [--accept] | inspect <id> | states | events | enable <id> | disable <id> | "
     "remove <id> | logs <id>]",
     "lists, installs, inspects, switches and removes extension packages"},
    {{"deck", "profile"}, deck_verb, "[list | export <name> [file] | import <file> [--force]]",
     "lists the profiles, exports one as a deck file or imports one"},
    {{"brightness"}, brightness_verb, "[0-100]", "shows or sets the panel brightness"},
    {{"usage"}, usage_verb, "[on | off | top <profile> [file]]", "shows, switches or reports the usage log"},
    {{"notify"}, notify_verb, "<text> [--from <source>]", "hands a notification to the running daemon"},
    {{"calibrate"}, calibrate_verb, "[--reset]", "runs the four-tap touch calibration; --reset restores the fallback"},
    {{"selftest"}, selftest_verb, "", "runs the deck's checks"},
    {{"factory"}, factory_verb, "", "runs the production line procedure"},
    {{"flash"}, flash_verb, "[file.hex] [--force]", "updates the deck's firmware, the carried image without a file"},
    {{"version", "--version", "-V"}, version_verb, "", "prints the version line"},
    {{"help", "--help", "-h"}, help_verb, "[verb]", "lists the verbs, or shows one verb's usage"},
}};

// Linear search over every name slot of every row; the first row holding the name wins.
const Verb* verb_named(std::string_view name) {
  if (name.empty()) return nullptr;  // unused name slots are empty
  for (const auto& verb : verb_table) {
    if (std::ranges::find(verb.names, name) != verb.names.end()) return &verb;
  }
  return nullptr;
}

// The usage under the name the user typed, so `profile --help` speaks of `profile`.
void show_usage(const Verb& verb, std::string_view typed) {
  const auto command = platform::command_name();
  log_line(verb.arguments.empty() ? fmt::format("usage: {} {}", command, typed)
                                  : fmt::format("usage: {} {} {}", command, typed, verb.arguments));
  log_line(std::string(verb.purpose));
}

void show_verb_list() {
  const auto command = platform::command_name();
  log_line(fmt::format("usage: {} <verb> [arguments]", command));
  // Left-aligns the first name in 12 columns ahead of the purpose; a longer name would push its
  // purpose out of line.
  for (const auto& verb : verb_table) log_line(fmt::format("  {:<12}{}", verb.names[0], verb.purpose));
  log_line(fmt::format("`{} <verb> --help` shows a verb's arguments", command));
}

// An unknown name fails with a pointer to help; a known one shows its usage under the name exactly
// as given.
Status show_usage_of(std::string_view name) {
  const Verb* verb = verb_named(name);
  if (verb == nullptr) return fail("no verb called {}; try: {} help", name, platform::command_name());
  show_usage(*verb, name);
  return {};
}

Status help_verb(const Invocation& call) {
  // args[0] is "help" itself, so a second argument names the verb to explain; anything after it is
  // ignored.
  if (call.args.size() < 2) {
    show_verb_list();
    return {};
  }
  return show_usage_of(call.args[1]);
}

}  // namespace

Status run_verb(const Invocation&) { return daemon::run_daemon(); }

Status studio_verb(const Invocation&) { return studio::run_studio(); }

std::optional<VerbFunction> find_verb(std::string_view name) {
  // An empty name means no verb was typed at all, which opens Studio.
  if (name.empty()) return studio_verb;
  const Verb* verb = verb_named(name);
  if (verb == nullptr) return std::nullopt;
  return verb->function;
}

bool asks_for_help(std::span<const std::string> args) { return has_flag(args, "--help") || has_flag(args, "-h"); }

// With no arguments the empty name finds no verb, so this fails with the "no verb called" message.
Status verb_usage(const Invocation& call) { return show_usage_of(call.args.empty() ? "" : call.args.front()); }

std::string unknown_command_line(std::string_view verb) {
  return fmt::format(
      "unknown command {}; try: run | studio | sync | export | info | init | package | deck | brightness | "
      "usage | notify | calibrate | selftest | factory | flash | version",
      verb);
}

Status version_verb(const Invocation&) {
  // Pairs the program version with the description of the firmware image this program carries.
  log_line(fmt::format("Korrimand {} ({})", program_version, carried_firmware_description()));
  return {};
}

}  // namespace korrimand
