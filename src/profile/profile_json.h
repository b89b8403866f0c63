#pragma once
// The JSON form of the profile records. Reading is strict about types, ranges and repeated keys
// and forgiving about left-out keys and unknown ones; writing is the fixed key order with empty
// values left out, so that reading and writing again gives the same text.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"
#include "base/json_document.h"
#include "profile/profile.h"

namespace korrimand {

/// One profile from the whole text of its file (nothing but white space after it).
[[nodiscard]] Result<Profile> profile_from_json(std::string_view text);

/// Record readers over a parsed tree, for files that embed these records.
[[nodiscard]] Result<Profile> read_profile(const JsonValue& value);
[[nodiscard]] Result<TileSpec> read_tile(const JsonValue& value);
[[nodiscard]] Result<ActionSpec> read_action(const JsonValue& value);
[[nodiscard]] Result<Cond> read_cond(const JsonValue& value);
[[nodiscard]] Result<LiveFace> read_live_face(const JsonValue& value);
[[nodiscard]] Result<Dependency> read_dependency(const JsonValue& value);

/// Record writers in the written form, for files that embed these records.
[[nodiscard]] nlohmann::ordered_json profile_json(const Profile& profile);
[[nodiscard]] nlohmann::ordered_json tile_json(const TileSpec& tile);
[[nodiscard]] nlohmann::ordered_json action_json(const ActionSpec& action);
[[nodiscard]] nlohmann::ordered_json cond_json(const Cond& cond);
[[nodiscard]] nlohmann::ordered_json dependency_json(const Dependency& dependency);

/// The profile's file text: two-space indent, keys in their fixed order. Fails only on text that
/// is not valid UTF-8.
[[nodiscard]] Result<std::string> profile_to_json(const Profile& profile);

/// All profiles as one compact array in the same key order: a cheap snapshot for telling whether
/// anything changed.
[[nodiscard]] Result<std::string> profiles_to_json(const std::vector<Profile>& profiles);

/// A portable deck file: `schemaVersion`, `profile`, `requires`, `icons`.
[[nodiscard]] Result<Portable> portable_from_json(std::string_view text);
/// The deck file's text, two-space indent; `requires` and `icons` only when non-empty.
[[nodiscard]] Result<std::string> portable_to_json(const Portable& portable);

}  // namespace korrimand
