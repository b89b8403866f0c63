#pragma once
// The package registry: what the enabled packages provide, copied out of their manifests into four
// lists (capabilities, widgets, states, rules) keyed "package.id.member", in package order.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "packages/manifest.h"
#include "packages/store.h"

namespace korrimand {

struct Capability {
  std::string key{};
  std::string package_id{};
  std::string package_name{};
  std::string title{};
  std::optional<Permission> needs{};
  std::vector<Permission> granted{};  ///< what the package asks for and was granted at install
  PkgAction action{};
};

struct RegisteredWidget {
  std::string key;
  std::string package_name;
  WidgetDef widget;
};

struct RegisteredState {
  std::string key;
  std::string title;
  std::string unit;
  std::string package_name;
};

struct RegisteredRule {
  std::string package_id{};
  Rule rule{};
  /// What the rule's own package holds: a rule runs a capability, its own or another package's,
  /// only when this covers what the capability needs.
  std::vector<Permission> granted{};
};

struct PackageRegistry {
  std::vector<Capability> capabilities;
  std::vector<RegisteredWidget> widgets;
  std::vector<RegisteredState> states;
  std::vector<RegisteredRule> rules;
};

/// What the package holds: what its manifest asks for and the user granted, both.
[[nodiscard]] std::vector<Permission> held_permissions(const StoredPackage& package);

/// The registry of the enabled packages among `packages`; disabled ones contribute nothing.
[[nodiscard]] PackageRegistry build_registry(std::span<const StoredPackage> packages);

/// The registry of the store as it is now.
[[nodiscard]] PackageRegistry build_registry();

[[nodiscard]] bool registry_empty(const PackageRegistry& registry);

/// "packages: {} action(s), {} widget(s), {} state(s), {} rule(s)".
[[nodiscard]] std::string registry_counts(const PackageRegistry& registry);

/// "2 action(s), 1 rule(s)", or "nothing this build understands".
[[nodiscard]] std::string provides_summary(const Manifest& manifest);

/// Whether `held` includes `needed`; needing nothing is always covered.
[[nodiscard]] bool covers(std::span<const Permission> held, std::optional<Permission> needed);

/// The package a capability key names: everything before its last dot.
[[nodiscard]] std::string_view capability_package(std::string_view key);

/// The capabilities of other packages that the manifest's rules run, each once, in rule order.
[[nodiscard]] std::vector<std::string> foreign_capabilities(const Manifest& manifest);

[[nodiscard]] const Capability* find_capability(const PackageRegistry& registry, std::string_view key);
[[nodiscard]] const RegisteredWidget* find_widget(const PackageRegistry& registry, std::string_view key);

}  // namespace korrimand
