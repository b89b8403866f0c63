#pragma once
// Package manifests for the tests: a valid one with a given id, changed by a JSON merge patch
// (null removes a key).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korrimand::test {

[[nodiscard]] inline nlohmann::json package_json(std::string_view id, const nlohmann::json& patch = nullptr) {
  nlohmann::json manifest = {
      {"id", id}, {"schemaVersion", 1}, {"name", "Lights"}, {"version", "1.2.0"}, {"publisher", {{"name", "Example"}}},
  };
  if (!patch.is_null()) manifest.merge_patch(patch);
  return manifest;
}

/// The manifest as a file holds it, two spaces a level.
[[nodiscard]] inline std::string package_text(std::string_view id, const nlohmann::json& patch = nullptr) {
  return package_json(id, patch).dump(2) + "\n";
}

}  // namespace korrimand::test
