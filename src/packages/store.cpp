#include "packages/store.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "platform/files.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view enabled_suffix = ".korrimand";
constexpr std::string_view disabled_suffix = ".korrimand.off";
constexpr std::string_view grants_suffix = ".grants";
constexpr std::uint64_t grants_file_limit = 4096;  // a few permission names

struct StoreName {
  std::string id;  ///< what the name promises; checked against the manifest inside
  bool enabled = true;
};

std::optional<StoreName> read_store_name(std::string_view name) {
  if (name.ends_with(disabled_suffix)) return StoreName{std::string(name.substr(0, name.size() - disabled_suffix.size())), false};
  if (name.ends_with(enabled_suffix)) return StoreName{std::string(name.substr(0, name.size() - enabled_suffix.size())), true};
  return std::nullopt;
}

// Only plain files count: a link could lead out of the store, and a folder is no manifest.
Result<Manifest> read_stored(const fs::directory_entry& entry, const StoreName& name) {
  std::error_code error;
  if (entry.is_symlink(error)) return fail("it is a link, and the store keeps only plain files");
  if (!entry.is_regular_file(error)) return fail("it is not a plain file");
  auto manifest = load_manifest(entry.path());
  if (!manifest) return manifest;
  // Every verb finds a package by the name its id gives; a file under another name would be
  // listed and yet out of their reach.
  if (manifest->id != name.id) return fail("it holds package {}, which belongs in a file of that name", manifest->id);
  return manifest;
}

Status refuse_link(const fs::path& path) {
  std::error_code error;
  if (fs::is_symlink(path, error)) return fail("it is a link, and the store keeps only plain files");
  return {};
}

std::string join_descriptions(const Manifest& manifest) {
  std::string joined;
  for (const Permission permission : manifest.permissions) {
    if (!joined.empty()) joined += ", and to ";
    joined += permission_description(permission);
  }
  return joined;
}

std::string grant_text(const Manifest& manifest) {
  std::string text;
  for (const Permission permission : manifest.permissions) text += fmt::format("{}\n", permission_name(permission));
  return text;
}

Status write_store_file(const fs::path& path, std::string_view bytes) {
  auto written = refuse_link(path);
  if (written) written = platform::replace_file(path, bytes);
  if (!written) return fail(wrap(std::move(written.error()), fmt::format("writing {}", utf8_of(path))));
  return {};
}

// What a store file held before install replaced it: its bytes, or nothing when it was not there (or
// could not be read, and so was no working package either).
struct Previous {
  fs::path path;
  std::optional<std::string> bytes;
};

Previous remember(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) return {path, std::nullopt};
  auto text = read_manifest_text(path);
  return {path, text ? std::optional(std::move(*text)) : std::nullopt};
}

void put_back(const Previous& previous) {
  std::error_code error;
  if (previous.bytes) {
    if (auto restored = write_store_file(previous.path, *previous.bytes); !restored) {
      log_line(fmt::format("could not put back {}: {}", utf8_of(previous.path), restored.error()));
    }
  } else {
    fs::remove(previous.path, error);
  }
}

Error not_installed(std::string_view id) { return make_error("no package {} installed", id); }

}  // namespace

fs::path packages_dir() {
  const auto dir = data_dir() / "packages";
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  return dir;
}

PackagePaths package_paths(std::string_view id) {
  const auto dir = packages_dir();
  return {dir / path_from_utf8(fmt::format("{}{}", id, enabled_suffix)),
          dir / path_from_utf8(fmt::format("{}{}", id, disabled_suffix)),
          dir / path_from_utf8(fmt::format("{}{}", id, grants_suffix))};
}

std::vector<StoredPackage> list_packages() {
  std::vector<StoredPackage> found;
  std::error_code error;
  for (fs::directory_iterator it(packages_dir(), error), end; !error && it != end; it.increment(error)) {
    const auto file_name = utf8_of(it->path().filename());
    const auto name = read_store_name(file_name);
    if (!name) continue;
    auto manifest = read_stored(*it, *name);
    if (!manifest) {
      log_line(fmt::format("ignoring {}: {}", file_name, manifest.error()));
      continue;
    }
    auto granted = granted_permissions(manifest->id);
    found.push_back({std::move(*manifest), name->enabled, std::move(granted)});
  }
  std::ranges::stable_sort(found, {}, [](const StoredPackage& p) -> const std::string& { return p.manifest.id; });
  return found;
}

std::string permission_refusal(const Manifest& manifest) {
  return fmt::format("{} asks to {}. Re-run with --accept to allow it.", manifest.id, join_descriptions(manifest));
}

Result<Manifest> install_package(const fs::path& source, bool accepted) {
  // The bytes validated are the bytes stored: the source may change while this runs.
  auto text = read_manifest_text(source);
  if (!text) return fail(std::move(text.error()));
  auto manifest = parse_manifest(*text, utf8_of(source));
  if (!manifest) return manifest;
  if (!accepted && !manifest->permissions.empty()) return fail("{}", permission_refusal(*manifest));
  const auto paths = package_paths(manifest->id);
  std::error_code error;
  const auto& destination = fs::exists(fs::symlink_status(paths.disabled, error)) ? paths.disabled : paths.enabled;
  const auto previous = remember(destination);
  if (auto written = write_store_file(destination, *text); !written) return fail(std::move(written.error()));
  // Written after the manifest: a crash in between leaves the older grant, and a capability holds
  // only what the manifest asks for and the grant allows, both. Without its grant the package is
  // not installed: the store gets back what it held.
  if (auto written = write_store_file(paths.grants, grant_text(*manifest)); !written) {
    put_back(previous);
    return fail(std::move(written.error()));
  }
  return manifest;
}

std::vector<Permission> granted_permissions(std::string_view id) {
  const auto path = package_paths(id).grants;
  if (refuse_link(path)) {
    if (auto text = platform::read_file(path, grants_file_limit)) {
      std::vector<Permission> granted;
      for (const auto line : split(*text, '\n')) {
        const auto found = std::ranges::find(all_permissions, trim(line), permission_name);
        if (found != all_permissions.end()) granted.push_back(*found);
      }
      return granted;
    }
  }
  return {};
}

Status set_package_enabled(std::string_view id, bool enabled) {
  if (!is_package_id(id)) return fail(not_installed(id));
  const auto paths = package_paths(id);
  const auto& source = enabled ? paths.disabled : paths.enabled;
  const auto& target = enabled ? paths.enabled : paths.disabled;
  std::error_code error;
  if (fs::exists(fs::symlink_status(target, error)) && !fs::exists(fs::symlink_status(source, error))) return {};
  if (auto moved = platform::rename_over(source, target); !moved) return fail(wrap(moved.error(), not_installed(id).message));
  return {};
}

Status remove_package(std::string_view id) {
  if (!is_package_id(id)) return fail(not_installed(id));
  const auto paths = package_paths(id);
  std::error_code error;
  const bool removed_enabled = fs::remove(paths.enabled, error);
  const bool removed_disabled = fs::remove(paths.disabled, error);
  fs::remove(paths.grants, error);
  if (!removed_enabled && !removed_disabled) return fail(not_installed(id));
  return {};
}

}  // namespace korrimand
