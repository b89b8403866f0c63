/*
 * Turns a profile's recorded taps into one suggested next tile. suggest_from_file reads the log,
 * suggest keeps this profile's taps, build_model folds them into decayed popularity and transition
 * weights, rank scores every tapped tile, and suggestion_for offers the first supported candidate
 * whose tile exists, replays in full and has a label. Places are packed into 16-bit keys and
 * transitions into 32-bit keys, so every map uses plain integers. The model is rebuilt on every
 * call and nothing is kept between calls.
 */
#include "usage/oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/text.h"
#include "platform/files.h"

namespace korrimand::usage {
namespace {

constexpr double seconds_per_day = 86400.0;

// Page in the high byte and tile in the low byte: page 2, tile 5 gives 0x0205 = 517. place_of
// undoes it.
std::uint16_t key_of(TilePlace place) { return static_cast<std::uint16_t>(place.page << 8 | place.tile); }

TilePlace place_of(std::uint16_t key) {
  return {static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key & 0xFF)};
}

// From-key in the high half and to-key in the low half: 0x0205 to 0x0001 gives 0x02050001.
std::uint32_t transition_key(std::uint16_t from, std::uint16_t to) {
  return static_cast<std::uint32_t>(from) << 16 | to;
}

// A pair never seen weighs 0, so rank can look up any key without checking first.
double transition_weight(const UsageModel& model, std::uint16_t from, std::uint16_t to) {
  const auto found = model.transitions.find(transition_key(from, to));
  return found == model.transitions.end() ? 0.0 : found->second;
}

double weight_out_of(const UsageModel& model, std::uint16_t from) {
  const auto found = model.outgoing.find(from);
  return found == model.outgoing.end() ? 0.0 : found->second;
}

}  // namespace

double tap_weight(std::int64_t tap_time, std::int64_t now) {
  // A negative age is clamped to 0, so a future tap weighs exp2(0) = 1. A tap 30 days old weighs
  // 0.5 and one 60 days old weighs 0.25.
  const double age_days = static_cast<double>(std::max<std::int64_t>(now - tap_time, 0)) / seconds_per_day;
  return std::exp2(-age_days / half_life_days);
}

UsageModel build_model(std::span<const Tap> taps, std::int64_t now) {
  UsageModel model;
  const Tap* previous = nullptr;
  for (const auto& tap : taps) {
    const double weight = tap_weight(tap.time, now);
    const auto key = key_of(tap.place);
    model.popularity[key] += weight;
    model.total += weight;
    // Only consecutive taps in span order form a transition, and the gap is taken as an absolute
    // value. The later tap's weight is credited. outgoing[from] is kept equal to the sum of
    // transitions out of from, and rank divides by it.
    if (previous && std::abs(tap.time - previous->time) <= transition_window_seconds) {
      const auto from = key_of(previous->place);
      model.transitions[transition_key(from, key)] += weight;
      model.outgoing[from] += weight;
    }
    // Points into the span, which outlives the loop.
    previous = &tap;
  }
  return model;
}

std::vector<Candidate> rank(const UsageModel& model, std::optional<TilePlace> last) {
  std::vector<Candidate> ranked;
  // All weights are positive unless they underflow, so a total of 0 means no taps (or only ones
  // too old to weigh) and an empty ranking.
  if (model.total <= 0) return ranked;
  // No last tap: no transitions, and popularity alone ranks.
  const std::uint16_t from = last ? key_of(*last) : 0;
  const double out = last ? weight_out_of(model, from) : 0.0;
  // out 0 gives blend 0, out 12 gives 0.5, out 36 gives 0.75. With no last tap, out is 0 and only
  // popularity counts.
  const double blend = out / (transition_evidence + out);
  ranked.reserve(model.popularity.size());
  // Every transition target also added popularity, so iterating popularity covers every tile a
  // transition can point at.
  for (const auto& [key, popularity] : model.popularity) {
    const double moved = last ? transition_weight(model, from, key) : 0.0;
    const double following = out > 0 ? moved / out : 0.0;
    // With out 12 (blend 0.5), 9 of it going to this tile (following 0.75) and popularity 30 of a
    // total of 100, the score is 0.5*0.75 + 0.5*0.3 = 0.525. It is supported only when this tile
    // was reached from last and out is at least 12.
    ranked.push_back({place_of(key), blend * following + (1 - blend) * popularity / model.total,
                      moved > 0 && blend >= 0.5});
  }
  // unordered_map order is unspecified, so equal scores are broken by place (page, then tile) to
  // keep the result deterministic.
  std::ranges::sort(ranked, [](const Candidate& a, const Candidate& b) {
    return a.score != b.score ? a.score > b.score : a.place < b.place;
  });
  return ranked;
}

std::optional<Candidate> first_supported(std::span<const Candidate> ranked) {
  // Returns the first supported entry, not the top score: a higher unsupported candidate is passed
  // over.
  const auto found = std::ranges::find_if(ranked, &Candidate::supported);
  if (found == ranked.end()) return std::nullopt;
  return *found;
}

bool replayable(const ActionSpec& action) {
  switch (action.type) {
    case ActionType::key:
    case ActionType::media:
    case ActionType::launch:
    case ActionType::shell:
    case ActionType::http:
    case ActionType::url:
    case ActionType::text: return true;
    // A toggle qualifies only when both branches replay.
    case ActionType::toggle: return replayable(*action.on) && replayable(*action.off);
    case ActionType::sequence:
      // An empty sequence does not qualify. Delay steps are accepted inside a sequence, but a
      // delay on its own falls to the default.
      return !action.steps.empty() && std::ranges::all_of(action.steps, [](const ActionSpec& step) {
               return step.type == ActionType::delay || replayable(step);
             });
    default: return false;
  }
}

const TileSpec* tile_at(const Profile& profile, TilePlace place) {
  // An out-of-range page or slot gives null rather than indexing past the vectors.
  if (place.page >= profile.pages.size()) return nullptr;
  const auto& page = profile.pages[place.page];
  return place.tile < page.size() ? &page[place.tile] : nullptr;
}

std::optional<Suggestion> suggestion_for(const Profile& profile, std::span<const Candidate> ranked) {
  const auto chosen = first_supported(ranked);
  if (!chosen) return std::nullopt;
  const auto* tile = tile_at(profile, chosen->place);
  // Any failed check yields no suggestion; the next supported candidate is not tried.
  if (tile == nullptr || !replayable(tile->tap)) return std::nullopt;
  const auto label = trim(tile->label);
  if (label.empty()) return std::nullopt;
  return Suggestion{chosen->place, std::string(label)};
}

std::optional<Suggestion> suggest(const Profile& profile, std::optional<TilePlace> last, std::string_view log,
                                  std::int64_t now) {
  // Only taps recorded under exactly this profile's name take part.
  const auto taps = read_taps(log, profile.name);
  return suggestion_for(profile, rank(build_model(taps, now), last));
}

std::optional<Suggestion> suggest_from_file(const std::filesystem::path& data_folder, const Profile& profile,
                                            std::optional<TilePlace> last, std::int64_t now) {
  // The read is bounded by usage_log_read_limit. An unreadable or oversized log gives no
  // suggestion.
  const auto log = platform::read_file(data_folder / usage_log_file, usage_log_read_limit);
  if (!log) return std::nullopt;
  return suggest(profile, last, *log, now);
}

}  // namespace korrimand::usage
