// The `package` verb (also `packages`): the package store from a shell.

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/command_line.h"
#include "home/daemon_requests.h"
#include "app/verbs.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "home/log.h"
#include "packages/dependencies.h"
#include "packages/registry.h"
#include "packages/store.h"
#include "platform/system.h"
#include "platform/files.h"
#include "profile/describe_cond.h"
#include "readings/metrics.h"
#include "readings/state_store.h"

namespace korrimand {
namespace {

// A request that was not delivered, as when no daemon runs, is dropped without a message; the
// caller's own work has already succeeded.
void tell_daemon() {
  if (request_sync(false)) log_line("asked the running deck daemon to pick it up");
}

// Joins the names of the permissions the manifest asks for with ", "; an empty list reads as
// "nothing", so the inspect line never ends blank.
std::string permission_names(const Manifest& m) {
  if (m.permissions.empty()) return "nothing";
  std::vector<std::string_view> names;
  for (const Permission permission : m.permissions) names.push_back(permission_name(permission));
  return fmt::format("{}", fmt::join(names, ", "));
}

// Linear search for an exact id match; the pointer points into `packages`, so it stays valid only
// while that vector lives unchanged. Null when nothing matches.
const StoredPackage* find_installed(const std::vector<StoredPackage>& packages, std::string_view id) {
  const auto found = std::ranges::find(packages, id, [](const StoredPackage& p) { return std::string_view(p.manifest.id); });
  return found == packages.end() ? nullptr : &*found;
}

// An empty store prints a hint with a sample package path joined by the platform's own separator,
// rather than printing nothing.
Status list_verb() {
  const auto packages = list_packages();
  if (packages.empty()) {
    log_line("no packages installed");
    log_line(fmt::format("try: {} package install {}", platform::command_name(),
                         utf8_of(std::filesystem::path("packages") / "hello.korrimand")));
    return {};
  }
  // One line per package, in the order list_packages returns them; disabled packages are marked,
  // not hidden.
  for (const auto& p : packages) {
    log_line(fmt::format("{} {}  {}  {}{}", p.manifest.id, p.manifest.version, p.manifest.name,
                         provides_summary(p.manifest), p.enabled ? "" : "  [disabled]"));
  }
  return {};
}

// "{title} (needs {permission})", with what stops its rules when `held` lacks that permission, or
// what is known of a capability that no enabled package provides.
std::string foreign_call(const PackageRegistry& installed, std::string_view key, std::span<const Permission> held) {
  // Null here means no enabled package provides the key, which covers both an uninstalled and a
  // switched-off provider.
  const auto* capability = find_capability(installed, key);
  if (capability == nullptr) return "(not installed or switched off)";
  if (!capability->needs) return fmt::format("{} (needs no permission)", capability->title);
  const auto needs = permission_name(*capability->needs);
  if (covers(held, capability->needs)) return fmt::format("{} (needs {})", capability->title, needs);
  return fmt::format("{} (needs {}, which this package does not hold, so its rules cannot run it)", capability->title,
                     needs);
}

// Every capability of another package that the rules run, since a rule can start what another
// package provides.
void show_foreign_calls(const Manifest& m, std::span<const Permission> held, std::string_view lead) {
  const auto keys = foreign_capabilities(m);
  if (keys.empty()) return;
  // The registry is built only when the manifest actually names another package's capability, so a
  // self-contained package skips the registry scan.
  const auto installed = build_registry();
  for (const auto& key : keys) log_line(fmt::format("  {}{}  {}", lead, key, foreign_call(installed, key, held)));
}

// Runs before install_package, so the permissions, members and foreign calls are shown whether or
// not the install then goes ahead.
void show_install_prompt(const Manifest& m) {
  log_line(fmt::format("{} {} by {}", m.name, m.version, m.publisher));
  log_line(fmt::format("  {}", m.id));
  if (m.permissions.empty()) {
    log_line("  asks for no special permissions");
  } else {
    log_line("  this package asks to:");
    for (const Permission permission : m.permissions) {
      log_line(fmt::format("    - {} ({})", permission_description(permission), permission_name(permission)));
    }
  }
  for (const auto& action : m.actions) {
    log_line(fmt::format("  provides action  {}.{}  {}", m.id, action.id, display_title(action)));
  }
  for (const auto& widget : m.widgets) {
    log_line(fmt::format("  provides widget  {}.{}  {}", m.id, widget.id, display_title(widget)));
  }
  // Accepting grants what the manifest asks for.
  show_foreign_calls(m, m.permissions, "its rules run  ");
  log_line(fmt::format("  provides {}", provides_summary(m)));
}

// The manifest is loaded here only to show the prompt; the same path then goes to install_package,
// which gets the --accept flag as `accepted`.
Status install_verb(const std::string& file, bool accepted) {
  const auto source = path_from_utf8(file);
  auto shown = load_manifest(source);
  // A manifest that does not load stops the verb before any prompt is shown or anything is
  // installed.
  if (!shown) return fail(std::move(shown.error()));
  show_install_prompt(*shown);
  auto installed = install_package(source, accepted);
  if (!installed) return fail(std::move(installed.error()));
  log_line("installed");
  // Missing dependencies are only reported: the install stands and the daemon is still told.
  report_missing(missing_dependencies(installed->depends_on, installed_packages()));
  tell_daemon();
  return {};
}

// Each member is shown as package id and member id joined by a dot; a state shows its unit in
// brackets only when it has one, a rule its condition only when present.
void show_members(const Manifest& m) {
  for (const auto& action : m.actions) log_line(fmt::format("  action  {}.{}  {}", m.id, action.id, display_title(action)));
  for (const auto& widget : m.widgets) {
    log_line(fmt::format("  widget  {}.{}  {} <- {}", m.id, widget.id, display_title(widget), widget.source));
  }
  for (const auto& state : m.states) {
    log_line(fmt::format("  state   {}.{}{}", m.id, state.id, state.unit.empty() ? "" : fmt::format(" ({})", state.unit)));
  }
  for (const auto& rule : m.rules) {
    const auto condition = rule.condition ? fmt::format(" if {}", describe_cond(*rule.condition)) : std::string();
    log_line(fmt::format("  rule    on {}{} -> {}", rule.when, condition, rule.run));
  }
}

// Looks only among installed packages; no package file is read.
Status inspect_verb(const std::string& id) {
  const auto packages = list_packages();
  const auto* found = find_installed(packages, id);
  if (found == nullptr) return fail("no package {} installed", id);
  const auto& m = found->manifest;
  log_line(fmt::format("{} {}", m.name, m.version));
  log_line(fmt::format("  id         {}", m.id));
  log_line(fmt::format("  publisher  {}", m.publisher));
  log_line(fmt::format("  schema     {}", m.schema_version));
  log_line(fmt::format("  state      {}", found->enabled ? "enabled" : "disabled"));
  log_line(fmt::format("  asks for   {}", permission_names(m)));
  for (const auto& dependency : m.depends_on) {
    // A dependency with no version, or an empty one, is shown as "any version".
    const auto version = dependency.version.value_or("");
    log_line(fmt::format("  needs      {} ({})", dependency.id, version.empty() ? "any version" : version));
  }
  show_members(m);
  // Unlike the install prompt, foreign calls are checked against the permissions the package
  // actually holds, not those it asks for.
  show_foreign_calls(m, held_permissions(*found), "runs    ");
  return {};
}

Status switch_verb(const std::string& id, std::string_view word) {
  // Any word other than "enable" switches the package off.
  if (auto switched = set_package_enabled(id, word == "enable"); !switched) return switched;
  // Appending "d" gives the past tense: "enable" becomes "enabled", "disable" becomes "disabled".
  log_line(fmt::format("{} {}d", id, word));
  tell_daemon();
  return {};
}

Status remove_verb(const std::string& id) {
  if (auto removed = remove_package(id); !removed) return removed;
  log_line(fmt::format("{} removed; any tile still bound to it will say so when pressed", id));
  tell_daemon();
  return {};
}

// Only the lines the package's own work wrote: a line that merely quotes its tag (a notice's text,
// say) is someone else's.
Status logs_verb(const std::string& id) {
  const auto path = log_path();
  // The read is capped at log_read_limit, and a failure names the log path.
  auto text = context(platform::read_file(path, log_read_limit), "reading {}", utf8_of(path));
  if (!text) return fail(std::move(text.error()));
  bool any = false;
  for (const auto line : split(*text, '\n')) {
    // The extracted tag is compared for equality with the id, not searched for in the line's text.
    if (line_tag(line) != id) continue;
    console_line(line);
    any = true;
  }
  if (!any) log_line(fmt::format("nothing from {} in {}", id, utf8_of(path)));
  return {};
}

Status events_verb() {
  log_line("events a rule may wait on:");
  for (const auto name : package_event_names) log_line(fmt::format("  {}", name));
  const auto registry = build_registry();
  // The event names are listed even when no rule exists, since they come from package_event_names
  // and not from the registry.
  if (registry.rules.empty()) {
    log_line("no installed package has a rule");
    return {};
  }
  log_line("rules waiting:");
  // The grant carried with each rule is not shown here.
  for (const auto& [package, rule, granted] : registry.rules) {
    log_line(fmt::format("  [{}] {} on {} -> {}", package, rule.id, rule.when, rule.run));
  }
  return {};
}

// Rates need two samples, a little over a second apart.
StateStore sample_readings_now() {
  const auto sources = platform::open_readings();
  // With no readings source the store is empty, and states_verb then reports every built-in key as
  // not available.
  if (!sources) return {};
  Sampler sampler;
  // Each pass takes both the fast and the slow readings with its own timestamp; only the second
  // pass waits first, so the whole call takes over a second.
  for (int sample = 0; sample < 2; ++sample) {
    if (sample > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    sample_fast(sampler, *sources, ReadingClock::now());
    sample_slow(sampler, *sources, ReadingClock::now());
  }
  return publish_readings(sampler.fast, sampler.slow);
}

// True only for the prefix followed by a known reading name; a prefixed key naming an unknown
// reading counts as a package's own state.
bool is_system_key(std::string_view key) {
  return key.starts_with(system_key_prefix) &&
         std::ranges::find(system_reading_names, key.substr(system_key_prefix.size())) != system_reading_names.end();
}

Status states_verb() {
  // Sampling finishes before anything is printed, so the verb pauses about 1.1 s before its first
  // line.
  const auto values = sample_readings_now();
  log_line(fmt::format("built in ({}):", system_package_id));
  for (const auto name : system_reading_names) {
    const auto key = fmt::format("{}{}", system_key_prefix, name);
    const auto value = values.find(key);
    log_line(value == values.end() ? fmt::format("  {} - not available on this machine", key)
                                   : fmt::format("  {} = {}", key, display_value(value->second)));
  }
  const auto registry = build_registry();
  std::vector<const RegisteredState*> unpublished;
  // A state declared under a key that the built-in readings publish is left out, since it was
  // already shown above.
  for (const auto& state : registry.states) {
    if (!is_system_key(state.key)) unpublished.push_back(&state);
  }
  if (!unpublished.empty()) {
    log_line("declared by packages, with no source publishing them:");
    for (const auto* state : unpublished) {
      log_line(fmt::format("  {}{} - {} ({})", state->key, state->unit.empty() ? "" : fmt::format(" [{}]", state->unit),
                           state->title, state->package_name));
    }
  }
  log_line(fmt::format("{} value(s) published now", values.size()));
  return {};
}

// Which kind of operand a sub-command lacks, so the error suggests the matching command.
enum class Operand { file, id };

Error missing_operand(Operand operand) {
  if (operand == Operand::file) return make_error("which file? try: korrimand package install hello.korrimand");
  return make_error("which package? try: korrimand package list");
}

}  // namespace

// Without a sub-command the verb lists packages; positional words are taken from after the verb
// and the sub-command, and only the first is used.
Status package_verb(const Invocation& call) {
  const std::string word = call.args.size() < 2 ? "list" : call.args[1];
  const auto words = positionals(call.args, 2);
  // Turns an empty operand list into the matching error, so no branch has to check words.empty()
  // itself.
  const auto operand = [&words](Operand kind) -> Result<std::string> {
    if (words.empty()) return fail(missing_operand(kind));
    return words.front();
  };
  if (word == "list" || word == "ls") return list_verb();
  if (word == "states" || word == "state") return states_verb();
  if (word == "events" || word == "event") return events_verb();
  if (word == "install" || word == "add") {
    auto file = operand(Operand::file);
    // --accept is looked for anywhere from index 1 on, so it may come before or after the file.
    return file ? install_verb(*file, has_flag(call.args, "--accept")) : fail(file.error());
  }
  // Runs a sub-command that takes one package id; generic, so it accepts both function names and
  // lambdas.
  auto id = [&](auto verb) -> Status {
    auto named = operand(Operand::id);
    return named ? verb(*named) : fail(named.error());
  };
  if (word == "inspect" || word == "show") return id(inspect_verb);
  // The word itself reaches switch_verb, which uses it both to choose on or off and to phrase its
  // log line.
  if (word == "enable" || word == "disable") return id([&](const std::string& named) { return switch_verb(named, word); });
  if (word == "remove" || word == "uninstall" || word == "rm") return id(remove_verb);
  if (word == "logs" || word == "log") return id(logs_verb);
  return fail(
      "unknown package command {}; try: list | install <file> [--accept] | inspect <id> | states | events | "
      "enable <id> | disable <id> | remove <id> | logs <id>",
      word);
}

}  // namespace korrimand
