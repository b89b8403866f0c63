#pragma once
// The oracle: what a profile's recorded taps say about the tile wanted next. The model is built on
// demand from the taps and never stored. A tap weighs 2^(-age / 30 days); popularity sums the weights
// per tile; a transition from one tile to the next counts the later tap's weight when the two taps
// came at most 180 seconds apart. After a tap, the transition evidence out of it is blended with
// popularity; the oracle commits to a tile only once that evidence weighs 12 or more.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "profile/profile.h"
#include "usage/usage_log.h"

namespace korrimand::usage {

inline constexpr double half_life_days = 30.0;
inline constexpr std::int64_t transition_window_seconds = 180;
/// The transition weight out of the last tap at which it counts as much as popularity.
inline constexpr double transition_evidence = 12.0;

/// The weight of a tap at `now`; a tap from the future weighs 1.
[[nodiscard]] double tap_weight(std::int64_t tap_time, std::int64_t now);

struct UsageModel {
  std::unordered_map<std::uint16_t, double> popularity;   ///< by place key
  std::unordered_map<std::uint32_t, double> transitions;  ///< by (from key << 16 | to key)
  std::unordered_map<std::uint16_t, double> outgoing;     ///< the transitions' weight out of each key
  double total = 0;
};

[[nodiscard]] UsageModel build_model(std::span<const Tap> taps, std::int64_t now);

struct Candidate {
  TilePlace place;
  double score = 0;
  bool supported = false;  ///< the transitions out of the last tap back it with enough evidence
};

/// Every tile with popularity, best score first (ties by page, then tile); none when nothing weighs.
[[nodiscard]] std::vector<Candidate> rank(const UsageModel& model, std::optional<TilePlace> last);

/// The first supported candidate, if any.
[[nodiscard]] std::optional<Candidate> first_supported(std::span<const Candidate> ranked);

/// True when the PC can replay the action in full: "key", "media", "launch", "shell", "http", "url",
/// "text", a "toggle" whose both branches qualify, a "sequence" of at least one step whose steps
/// (delays aside) all qualify.
[[nodiscard]] bool replayable(const ActionSpec& action);

/// A tile the oracle offers, with its trimmed label.
struct Suggestion {
  TilePlace place;
  std::string label;
  bool operator==(const Suggestion&) const = default;
};

/// The tile at a place of the profile, if it has one.
[[nodiscard]] const TileSpec* tile_at(const Profile& profile, TilePlace place);

/// The suggestion a ranked model makes in this profile: the first supported candidate, when its tile
/// exists, has a tap the PC replays in full and a label.
[[nodiscard]] std::optional<Suggestion> suggestion_for(const Profile& profile, std::span<const Candidate> ranked);

/// The oracle's answer after `last` (none: no tap since the profile was shown) from the usage log's text.
[[nodiscard]] std::optional<Suggestion> suggest(const Profile& profile, std::optional<TilePlace> last,
                                                std::string_view log, std::int64_t now);

/// The same from the data folder's usage log; none when it cannot be read.
[[nodiscard]] std::optional<Suggestion> suggest_from_file(const std::filesystem::path& data_folder,
                                                          const Profile& profile, std::optional<TilePlace> last,
                                                          std::int64_t now);

}  // namespace korrimand::usage
