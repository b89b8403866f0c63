/*
 * Checks a list of needed packages against the installed ones. installed_packages copies id,
 * version and enabled flag from the store's list, missing_dependencies keeps each dependency that
 * no enabled package meets, and missing_report turns that list into lines, which report_missing
 * logs.
 */
#include "packages/dependencies.h"

#include <algorithm>

#include <fmt/format.h>

#include "home/log.h"
#include "packages/store.h"

namespace korrimand {

std::vector<InstalledPackage> installed_packages() {
  std::vector<InstalledPackage> installed;
  for (const StoredPackage& package : list_packages()) {
    installed.push_back({package.manifest.id, package.manifest.version, package.enabled});
  }
  return installed;
}

std::vector<MissingDependency> missing_dependencies(std::span<const Dependency> needed,
                                                    std::span<const InstalledPackage> installed) {
  std::vector<MissingDependency> missing;
  for (const Dependency& dependency : needed) {
    const std::string wanted = dependency.version.value_or("");
    // Only an enabled package can satisfy a dependency, so a disabled one is treated as absent and
    // installed stays empty; with two enabled packages of one id, the first listed is compared.
    const auto package = std::ranges::find_if(
        installed, [&](const InstalledPackage& p) { return p.enabled && p.id == dependency.id; });
    if (package == installed.end()) {
      missing.push_back({dependency.id, wanted, std::nullopt});
      continue;
    }
    if (wanted.empty()) continue;
    const auto have = parse_version(package->version);
    const auto want = parse_version(wanted);
    // A version that does not parse on either side counts as unmet; for example, 1.2.0 wanted with
    // 1.1.0 installed is reported with installed set to 1.1.0.
    if (!have || !want || *have < *want) missing.push_back({dependency.id, wanted, package->version});
  }
  return missing;
}

std::vector<std::string> missing_report(std::span<const MissingDependency> missing) {
  if (missing.empty()) return {};
  std::vector<std::string> lines{fmt::format("{} thing(s) it needs are not here:", missing.size())};
  for (const MissingDependency& dependency : missing) {
    if (dependency.installed) {
      lines.push_back(fmt::format("  {} is {} and {} is needed", dependency.id, *dependency.installed, dependency.wanted));
    } else {
      lines.push_back(fmt::format("  {} is not installed or is switched off", dependency.id));
    }
  }
  lines.emplace_back("what it does without them still works; the rest says so when pressed");
  return lines;
}

void report_missing(std::span<const MissingDependency> missing) {
  for (const auto& line : missing_report(missing)) log_line(line);
}

}  // namespace korrimand
