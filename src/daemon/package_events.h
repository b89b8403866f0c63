#pragma once
// Packages at run time: the events the daemon raises at moments of its own work, the rules that
// wait on them (each at most once in two seconds), and the capabilities that tiles and rules run.

#include <map>
#include <string>
#include <string_view>

#include "conditions/conditions.h"
#include "daemon/state.h"

namespace korrimand::daemon {

enum class PackageEventKind : std::uint8_t {
  started,
  connected,
  disconnected,
  application_changed,
  deck_changed,
  button_pressed
};

struct PackageEvent {
  PackageEventKind kind = PackageEventKind::started;
  EventFields fields{};
  std::string description{};  ///< as the rule's log line shows it
};

[[nodiscard]] std::string_view event_name(PackageEventKind kind);

[[nodiscard]] PackageEvent started_event();
[[nodiscard]] PackageEvent connected_event(std::string_view firmware);
[[nodiscard]] PackageEvent disconnected_event();
[[nodiscard]] PackageEvent application_changed_event(std::string_view process, std::string_view title);
[[nodiscard]] PackageEvent deck_changed_event(std::string_view profile);
/// `page` and `tile` count from 0.
[[nodiscard]] PackageEvent button_pressed_event(std::string_view profile, int page, int tile, bool hold);

/// A rule may run again 2 seconds after it last ran.
inline constexpr Clock::duration rule_interval = std::chrono::seconds(2);

/// Whether the rule may run now; when it may, `now` becomes its last run.
[[nodiscard]] bool take_rule_turn(RuleFirings& firings, const std::string& rule_key, Clock::time_point now);

/// Runs the capability with this key: "no capability {}: ..." when no enabled package provides it,
/// "{} needs the {} permission and its package does not have it" when its package was not granted
/// what its kind needs. `connected` goes with the notices it hands over.
[[nodiscard]] Status run_capability(DaemonState& state, std::string_view key, bool connected);

/// Runs the capability a rule names, as `run_capability` does, and only when the rule's own package
/// holds the permission it needs too: "{} needs the {} permission and package {}, whose rule runs
/// it, does not have it".
[[nodiscard]] Status run_rule(DaemonState& state, const RegisteredRule& rule, bool connected);

/// A package's first rules on one event log their lines; the rest run with theirs summed up in one
/// line, so that a package with many rules cannot rotate the user's log away.
inline constexpr std::size_t rules_logged_per_event = 5;

/// Runs every rule that waits on the event, whose condition holds and whose turn it is, in registry
/// order; a failing rule is logged and the others go on.
void raise_event(DaemonState& state, const PackageEvent& event, bool connected, Clock::time_point now = Clock::now());

}  // namespace korrimand::daemon
