#pragma once
// What a profile or a package needs from the package store: versions, the installed packages as
// the store reports them, and the check of a list of dependencies with its report.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/version.h"
#include "profile/profile.h"

namespace korrimand {

/// One installed package as the store lists it.
struct InstalledPackage {
  std::string id;
  std::string version;  ///< as its manifest writes it
  bool enabled = true;
};

/// The packages installed on this machine, sorted by id.
[[nodiscard]] std::vector<InstalledPackage> installed_packages();

/// A dependency that the installed packages do not meet.
struct MissingDependency {
  std::string id;
  std::string wanted;                    ///< the version asked for; empty for any
  std::optional<std::string> installed;  ///< the enabled package's version, when there is one

  bool operator==(const MissingDependency&) const = default;
};

/// The dependencies that no enabled package meets (missing, or installed at a lower or unreadable
/// version), in the order given.
[[nodiscard]] std::vector<MissingDependency> missing_dependencies(std::span<const Dependency> needed,
                                                                  std::span<const InstalledPackage> installed);

/// The report on missing dependencies: a heading with their count, one line each, and a closing
/// line saying the rest still works; no lines for an empty list.
[[nodiscard]] std::vector<std::string> missing_report(std::span<const MissingDependency> missing);

/// Logs `missing_report`.
void report_missing(std::span<const MissingDependency> missing);

}  // namespace korrimand
