#pragma once
// Extension packages: one JSON manifest per ".korrimand" file, read into plain records and checked
// rule by rule, so that whatever reaches the store, the daemon or Studio is whole and valid.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "profile/profile.h"

namespace korrimand {

/// What a package may do, in the fixed order of the permission table.
enum class Permission : std::uint8_t { network, process_launch, automation };

inline constexpr std::array<Permission, 3> all_permissions = {Permission::network, Permission::process_launch,
                                                              Permission::automation};

/// "network", "process.launch", "automation".
[[nodiscard]] std::string_view permission_name(Permission permission);
/// What the install prompt says the permission allows: "send requests to the internet", ...
[[nodiscard]] std::string_view permission_description(Permission permission);

/// The kinds of capability a package provides.
enum class PkgActionKind : std::uint8_t { url, notify, launch, shell, http };

/// The permission a kind needs; none for `notify`.
[[nodiscard]] std::optional<Permission> permission_needed(PkgActionKind kind);

/// A capability: one named action. Only the fields of `kind` mean anything.
struct PkgAction {
  std::string id{};
  std::string title{};
  PkgActionKind kind = PkgActionKind::notify;
  std::string url{};                ///< url, http
  std::string body{};               ///< notify, http
  std::string from{};               ///< notify
  std::string path{};               ///< launch
  std::vector<std::string> args{};  ///< launch
  std::string command{};            ///< shell
  std::string method{};             ///< http

  bool operator==(const PkgAction&) const = default;
};

/// The title where it is not empty, else the id.
[[nodiscard]] const std::string& display_title(const PkgAction& action);

struct StateDef {
  std::string id{};
  std::string title{};
  std::string unit{};

  bool operator==(const StateDef&) const = default;
};

enum class PkgWidgetType : std::uint8_t { arc, spark, metric, text, progress, status };
enum class PkgWidgetWarn : std::uint8_t { high, low, never };

struct WidgetDef {
  std::string id{};
  std::string title{};
  PkgWidgetType type = PkgWidgetType::text;
  PkgWidgetWarn warn = PkgWidgetWarn::high;
  std::string source{};  ///< the key of the state it draws
  std::string format = "{value}";
  double max = 100;  ///< the value at which a meter is full

  bool operator==(const WidgetDef&) const = default;
};

/// The title where it is not empty, else the id.
[[nodiscard]] const std::string& display_title(const WidgetDef& widget);

/// An automatic reaction: on the event `when`, if `condition` holds, run the capability `run`.
struct Rule {
  std::string id{};
  std::string when{};
  std::optional<Cond> condition{};
  std::string run{};  ///< "package.id.action"

  bool operator==(const Rule&) const = default;
};

struct Manifest {
  std::string id{};
  std::uint32_t schema_version = 0;
  std::string name{};
  std::string version{};
  std::string publisher{};
  std::string minimum_version{};  ///< of Korrimand; empty for none
  std::vector<Permission> permissions{};
  std::vector<Dependency> depends_on{};
  std::vector<PkgAction> actions{};
  std::vector<StateDef> states{};
  std::vector<WidgetDef> widgets{};
  std::vector<Rule> rules{};

  bool operator==(const Manifest&) const = default;
};

[[nodiscard]] bool asks_for(const Manifest& manifest, Permission permission);

/// The manifest format this build reads.
inline constexpr std::uint32_t manifest_schema = 1;

/// The events a rule may wait on, in their fixed order.
inline constexpr std::array<std::string_view, 6> package_event_names = {
    "korrimand.started", "device.connected", "device.disconnected", "application.changed", "deck.changed",
    "button.pressed"};

/// The package built into the program; its states are the built-in readings.
inline constexpr std::string_view system_package_id = "com.korrimand.system";

/// A manifest file larger than this is refused unread: no real manifest comes near it.
inline constexpr std::uintmax_t max_manifest_bytes = 1024 * 1024;

/// Two or more dot-separated parts of lowercase letters, digits and dashes.
[[nodiscard]] bool is_package_id(std::string_view text);

/// The manifest in `text`, parsed and validated; `path` names it in messages.
[[nodiscard]] Result<Manifest> parse_manifest(std::string_view text, std::string_view path);

/// The text of a manifest file ("reading {path}"), refused when it is too large to be one.
[[nodiscard]] Result<std::string> read_manifest_text(const std::filesystem::path& path);

/// Reads, parses and validates the manifest file at `path`.
[[nodiscard]] Result<Manifest> load_manifest(const std::filesystem::path& path);

}  // namespace korrimand
