/*
 * Builds the events the daemon raises and runs the package rules and capabilities that answer
 * them. raise_event walks the registry's rules in order and keeps those whose `when` names the
 * event and whose condition holds against its fields. take_rule_turn then throttles each rule by
 * its "package.rule" key in state.rule_firings. A capability is looked up and checked against its
 * providing package's grant by permitted_capability, which run_rule repeats against the rule's own
 * package. start then hands it to run_kind, which picks the runner by the action's kind.
 */
#include "daemon/package_events.h"

#include <algorithm>

#include <fmt/format.h>

#include "actions/runners.h"
#include "daemon/alternates.h"
#include "daemon/notices.h"
#include "home/log.h"

namespace korrimand::daemon {
namespace {

// The description starts as the bare event name; events that carry a process, profile or tile
// replace it with a longer one.
PackageEvent plain_event(PackageEventKind kind) { return {kind, {}, std::string(event_name(kind))}; }

// Copies only the fields the shell and http runners read; any kind but shell is typed http here,
// and run_kind calls this for those two kinds alone.
ActionSpec profile_action(const PkgAction& action) {
  ActionSpec spec;
  spec.command = action.command;
  spec.url = action.url;
  spec.method = action.method;
  spec.body = action.body;
  spec.type = action.kind == PkgActionKind::shell ? ActionType::shell : ActionType::http;
  return spec;
}

// A notify action shows its `from` as the sender, falling back to the package name when that is
// empty, and always reports success. The final return covers a kind value outside the listed
// enumerators.
Status run_kind(DaemonState& state, const Capability& capability, bool connected) {
  const PkgAction& action = capability.action;
  switch (action.kind) {
    case PkgActionKind::url: return actions::open_link(action.url);
    case PkgActionKind::notify:
      notify(state, connected, action.from.empty() ? capability.package_name : action.from, action.body);
      return {};
    // The arguments stay as the manifest lists them: one may hold a space.
    case PkgActionKind::launch: return actions::run_program(action.path, action.args);
    case PkgActionKind::shell:
    case PkgActionKind::http: return actions::run_action(profile_action(action));
  }
  return {};
}

// A rule without a condition always holds. Otherwise the condition sees the daemon's usual context
// plus a pointer to this event's fields, so the context must not outlive `event`.
bool rule_holds(const DaemonState& state, const Rule& rule, const PackageEvent& event) {
  if (!rule.condition) return true;
  auto context = cond_context(state);
  context.event = &event.fields;
  return eval_cond(*rule.condition, context);
}

// The capability with this key, when its own package holds what its kind needs.
Result<const Capability*> permitted_capability(const PackageRegistry& registry, std::string_view key) {
  const auto* capability = find_capability(registry, key);
  // The error is built around the key that was asked for, so a misspelt key and an uninstalled
  // package read alike.
  if (capability == nullptr) return fail("no capability {}: its package may be uninstalled or switched off", key);
  if (!covers(capability->granted, capability->needs)) {
    return fail("{} needs the {} permission and its package does not have it", key, permission_name(*capability->needs));
  }
  return capability;
}

// Every run, from a tile or from a rule, first logs the capability's title under its package's
// tag, so the line shows even when the run then fails.
Status start(DaemonState& state, const Capability& capability, bool connected) {
  log_tagged_line(capability.package_id, capability.title);
  return run_kind(state, capability, connected);
}

// Logs the rule's line and runs it; false when it failed (logged too).
bool fire(DaemonState& state, const RegisteredRule& registered, const PackageEvent& event, bool connected) {
  const auto& [package_id, rule, granted] = registered;
  // The line pairs the event's description with the capability key the rule names.
  log_tagged_line(package_id, fmt::format("{} -> {}", event.description, rule.run));
  // run_rule repeats both permission checks at each firing, so a registry rebuilt at sync takes
  // effect on the next event.
  if (auto ran = run_rule(state, registered, connected); !ran) {
    log_tagged_line(package_id, fmt::format("rule {} failed: {}", rule.id, ran.error()));
    return false;
  }
  return true;
}

// What a package's rules beyond the first few on one event ran with their lines held back.
struct HeldBack {
  // `rules` counts firings beyond the logged ones, `failed` how many of those returned false, and
  // `lines` the sum hold_back_lines returned for them.
  std::size_t rules = 0;
  std::size_t failed = 0;
  std::size_t lines = 0;
};

}  // namespace

// Indexes package_event_names by the enumerator's value, so that table must list its names in
// PackageEventKind order.
std::string_view event_name(PackageEventKind kind) { return package_event_names[static_cast<std::size_t>(kind)]; }

PackageEvent started_event() { return plain_event(PackageEventKind::started); }

PackageEvent connected_event(std::string_view firmware) {
  auto event = plain_event(PackageEventKind::connected);
  event.fields["firmware"] = firmware;
  return event;
}

PackageEvent disconnected_event() { return plain_event(PackageEventKind::disconnected); }

PackageEvent application_changed_event(std::string_view process, std::string_view title) {
  auto event = plain_event(PackageEventKind::application_changed);
  event.fields["process"] = process;
  event.fields["title"] = title;
  // For example "<name> notepad.exe": the window title is kept in the fields for conditions but
  // never reaches the log line.
  event.description = fmt::format("{} {}", event_name(event.kind), process);
  return event;
}

PackageEvent deck_changed_event(std::string_view profile) {
  auto event = plain_event(PackageEventKind::deck_changed);
  event.fields["profile"] = profile;
  event.description = fmt::format("{} {}", event_name(event.kind), profile);
  return event;
}

PackageEvent button_pressed_event(std::string_view profile, int page, int tile, bool hold) {
  auto event = plain_event(PackageEventKind::button_pressed);
  event.fields = {{"profile", std::string(profile)},
                  {"page", std::to_string(page)},
                  {"tile", std::to_string(tile)},
                  {"hold", hold ? "true" : "false"}};
  // The description counts from 1 and names the page only past the first. Page 0, tile 2, tap
  // gives "<name> tile 3 tap"; page 1, tile 0, hold gives "<name> tile 1 page 2 hold". The fields
  // keep the 0-based numbers.
  const auto page_part = page == 0 ? std::string() : fmt::format(" page {}", page + 1);
  event.description = fmt::format("{} tile {}{} {}", event_name(event.kind), tile + 1, page_part, hold ? "hold" : "tap");
  return event;
}

bool take_rule_turn(RuleFirings& firings, const std::string& rule_key, Clock::time_point now) {
  const auto last = firings.find(rule_key);
  // A rule is refused when it ran less than rule_interval ago, or when its recorded time lies
  // after `now`. Last run at 10.0 s: refused at 11.5 s, allowed and recorded at 12.0 s. A refusal
  // leaves the recorded time as it was.
  if (last != firings.end() && (now < last->second || now - last->second < rule_interval)) return false;
  firings.insert_or_assign(rule_key, now);
  return true;
}

Status run_capability(DaemonState& state, std::string_view key, bool connected) {
  // Unlike run_rule, this path checks only the grant of the package that provides the capability.
  auto capability = permitted_capability(state.packages, key);
  // The error is moved into a fresh failure to turn Result<const Capability*> into Status.
  if (!capability) return fail(std::move(capability.error()));
  return start(state, **capability, connected);
}

Status run_rule(DaemonState& state, const RegisteredRule& rule, bool connected) {
  auto capability = permitted_capability(state.packages, rule.rule.run);
  if (!capability) return fail(std::move(capability.error()));
  // A rule acts for its own package: it cannot borrow the rights another package was granted.
  if (!covers(rule.granted, (*capability)->needs)) {
    return fail("{} needs the {} permission and package {}, whose rule runs it, does not have it", rule.rule.run,
                permission_name(*(*capability)->needs), rule.package_id);
  }
  return start(state, **capability, connected);
}

void raise_event(DaemonState& state, const PackageEvent& event, bool connected, Clock::time_point now) {
  const auto name = event_name(event.kind);
  // Per package: how many rules got a turn on this event, and a tally of those whose lines were
  // held back.
  std::map<std::string, std::size_t, std::less<>> logged;
  std::map<std::string, HeldBack, std::less<>> held_back;
  for (const auto& registered : state.packages.rules) {
    const auto& [package_id, rule, granted] = registered;
    if (rule.when != name || !rule_holds(state, rule, event)) continue;
    // The turn is taken before the capability runs, so a rule whose run fails still waits out its
    // interval.
    if (!take_rule_turn(state.rule_firings, fmt::format("{}.{}", package_id, rule.id), now)) continue;
    // The increment comes after the comparison, so with a limit of 5 the first five firings of a
    // package log normally and the sixth onward go through hold_back_lines.
    if (logged[package_id]++ < rules_logged_per_event) {
      (void)fire(state, registered, event, connected);
      continue;
    }
    auto& held = held_back[package_id];
    bool ran = true;
    // `ran` is captured by reference so the failure of a held-back firing is still counted.
    held.lines += hold_back_lines([&] { ran = fire(state, registered, event, connected); });
    ++held.rules;
    if (!ran) ++held.failed;
  }
  // One summary line per package that had rules held back, written after every rule ran, in
  // package id order since `held_back` is a sorted map.
  for (const auto& [package_id, held] : held_back) {
    log_tagged_line(package_id, fmt::format("{} more rule(s) on {} ran, {} of them failing; their {} line(s) are left "
                                            "out of the log",
                                            held.rules, event.description, held.failed, held.lines));
  }
}

}  // namespace korrimand::daemon
