/*
 * Builds the package registry from stored packages: build_registry walks the packages in the order
 * given, and add_package copies each enabled package's actions, states and widgets into flat
 * lists, each keyed by manifest id, a dot and the member id. Rules are copied only when the
 * package holds the automation permission. Each capability and rule carries its own copy of the
 * package's held permissions, for covers to test against. The other functions count, summarise and
 * look entries up by key.
 */
#include "packages/registry.h"

#include <algorithm>

#include <fmt/format.h>

namespace korrimand {
namespace {

// With manifest id "weather" and action id "fetch" this gives "weather.fetch"; capability_package
// recovers the id by cutting at the last dot, so that round trip holds only while member ids
// contain no dot.
std::string member_key(const Manifest& manifest, const std::string& member) {
  return fmt::format("{}.{}", manifest.id, member);
}

void add_package(PackageRegistry& registry, const StoredPackage& package) {
  const Manifest& m = package.manifest;
  // Computed once per package, then copied into every capability and rule the package adds.
  const auto held = held_permissions(package);
  for (const PkgAction& action : m.actions) {
    // permission_needed maps the action's kind to the optional permission a caller must hold; an
    // empty optional is always covered.
    registry.capabilities.push_back(
        {member_key(m, action.id), m.id, m.name, display_title(action), permission_needed(action.kind), held, action});
  }
  for (const StateDef& state : m.states) {
    registry.states.push_back({member_key(m, state.id), state.title, state.unit, m.name});
  }
  for (const WidgetDef& widget : m.widgets) registry.widgets.push_back({member_key(m, widget.id), m.name, widget});
  // Rules act with nobody pressing anything: only with that permission granted.
  if (std::ranges::find(held, Permission::automation) == held.end()) return;
  for (const Rule& rule : m.rules) registry.rules.push_back({m.id, rule, held});
}

}  // namespace

// Keeps the manifest's requests that also appear in the grant, in manifest order: with A and B
// asked and only B granted the result is {B}; a grant the manifest no longer asks for is dropped.
std::vector<Permission> held_permissions(const StoredPackage& package) {
  std::vector<Permission> held;
  for (const Permission permission : package.manifest.permissions) {
    if (std::ranges::find(package.granted, permission) != package.granted.end()) held.push_back(permission);
  }
  return held;
}

PackageRegistry build_registry(std::span<const StoredPackage> packages) {
  PackageRegistry registry;
  for (const StoredPackage& package : packages) {
    // A disabled package adds no capability, state, widget or rule.
    if (package.enabled) add_package(registry, package);
  }
  return registry;
}

// Reads the store afresh on each call.
PackageRegistry build_registry() { return build_registry(list_packages()); }

bool registry_empty(const PackageRegistry& r) {
  return r.capabilities.empty() && r.widgets.empty() && r.states.empty() && r.rules.empty();
}

std::string registry_counts(const PackageRegistry& r) {
  return fmt::format("packages: {} action(s), {} widget(s), {} state(s), {} rule(s)", r.capabilities.size(),
                     r.widgets.size(), r.states.size(), r.rules.size());
}

std::string provides_summary(const Manifest& m) {
  const std::pair<std::size_t, std::string_view> counts[] = {
      {m.actions.size(), "action"}, {m.widgets.size(), "widget"}, {m.states.size(), "state"}, {m.rules.size(), "rule"}};
  std::string summary;
  for (const auto& [count, noun] : counts) {
    if (count == 0) continue;
    if (!summary.empty()) summary += ", ";
    summary += fmt::format("{} {}(s)", count, noun);
  }
  // Reached only when all four counts are zero.
  return summary.empty() ? "nothing this build understands" : summary;
}

bool covers(std::span<const Permission> held, std::optional<Permission> needed) {
  // The empty-optional test comes first, so *needed is read only when a permission is present.
  return !needed || std::ranges::find(held, *needed) != held.end();
}

std::string_view capability_package(std::string_view key) {
  const auto dot = key.rfind('.');
  // "weather.fetch" gives "weather"; a key with no dot gives an empty view.
  return dot == std::string_view::npos ? std::string_view() : key.substr(0, dot);
}

std::vector<std::string> foreign_capabilities(const Manifest& manifest) {
  std::vector<std::string> keys;
  for (const Rule& rule : manifest.rules) {
    const auto& key = rule.run;
    // Skips the manifest's own capabilities and keys already collected, so each foreign key
    // appears once, in the order rules first run it.
    if (capability_package(key) == manifest.id || std::ranges::find(keys, key) != keys.end()) continue;
    keys.push_back(key);
  }
  return keys;
}

const Capability* find_capability(const PackageRegistry& registry, std::string_view key) {
  // Linear search on each capability's key; if keys repeat, the first in package order wins.
  const auto found = std::ranges::find(registry.capabilities, key, &Capability::key);
  // The pointer stays valid only while registry.capabilities is neither modified nor destroyed.
  return found == registry.capabilities.end() ? nullptr : &*found;
}

const RegisteredWidget* find_widget(const PackageRegistry& registry, std::string_view key) {
  const auto found = std::ranges::find(registry.widgets, key, &RegisteredWidget::key);
  return found == registry.widgets.end() ? nullptr : &*found;
}

}  // namespace korrimand
