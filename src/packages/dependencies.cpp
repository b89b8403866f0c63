#include "packages/dependencies.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "base/log.h"
#include "base/text.h"

namespace korrimand {
namespace {

std::optional<std::uint8_t> parse_part(std::string_view part) {
  if (part.empty() || !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size() || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  text = trim(text);
  std::array<std::uint8_t, 3> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto dot = text.find('.');
    const bool last = i + 1 == parts.size();
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const auto part = parse_part(text.substr(0, dot));
    if (!part) return std::nullopt;
    parts[i] = *part;
    text = last ? std::string_view() : text.substr(dot + 1);
  }
  return Version{parts[0], parts[1], parts[2]};
}

std::vector<InstalledPackage> installed_packages() { return {}; }

std::vector<MissingDependency> missing_dependencies(std::span<const Dependency> needed,
                                                    std::span<const InstalledPackage> installed) {
  std::vector<MissingDependency> missing;
  for (const Dependency& dependency : needed) {
    const std::string wanted = dependency.version.value_or("");
    const auto package = std::ranges::find_if(
        installed, [&](const InstalledPackage& p) { return p.enabled && p.id == dependency.id; });
    if (package == installed.end()) {
      missing.push_back({dependency.id, wanted, std::nullopt});
      continue;
    }
    if (wanted.empty()) continue;
    const auto have = parse_version(package->version);
    const auto want = parse_version(wanted);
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
