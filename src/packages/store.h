#pragma once
// The package store: one folder of the data folder holding a copy of each installed manifest,
// "{id}.korrimand" when enabled and "{id}.korrimand.off" when switched off.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "packages/manifest.h"

namespace korrimand {

/// One manifest found in the store, with the permissions the user granted when installing it: a
/// manifest edited afterwards gains no rights by asking for more.
struct StoredPackage {
  Manifest manifest;
  bool enabled = true;
  std::vector<Permission> granted{};
};

/// The store folder, created with its parents when missing (a failure shows at the first use).
[[nodiscard]] std::filesystem::path packages_dir();

struct PackagePaths {
  std::filesystem::path enabled;
  std::filesystem::path disabled;
  std::filesystem::path grants;  ///< the permissions granted at install, one name a line
};

/// Where the package with this (validated) id is kept.
[[nodiscard]] PackagePaths package_paths(std::string_view id);

/// Every installed package, enabled or not, sorted by id. A file that cannot be read as the
/// package its name promises is skipped with an "ignoring {}: {}" log line; other files are passed
/// over silently.
[[nodiscard]] std::vector<StoredPackage> list_packages();

/// Installs the package file at `source` into the store: refused without `accepted` when it asks
/// for any permission; a switched-off package stays off. All or nothing: when its manifest or its
/// grant cannot be written, the store keeps what it held. Returns the installed manifest.
[[nodiscard]] Result<Manifest> install_package(const std::filesystem::path& source, bool accepted);

/// "{id} asks to {descriptions}. Re-run with --accept to allow it." for a manifest with permissions.
[[nodiscard]] std::string permission_refusal(const Manifest& manifest);

/// Switches an installed package on or off; "no package {} installed" when there is nothing to move.
[[nodiscard]] Status set_package_enabled(std::string_view id, bool enabled);

/// The permissions granted to the package at install; none for a file put into the store by hand.
[[nodiscard]] std::vector<Permission> granted_permissions(std::string_view id);

/// Deletes both files of the package (and its grants); "no package {} installed" when neither was there.
[[nodiscard]] Status remove_package(std::string_view id);

}  // namespace korrimand
