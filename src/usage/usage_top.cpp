/*
 * Produces the lines of the usage top report for one profile. usage_top builds the model from that
 * profile's taps and ranks it by popularity alone. It then lists the top five shares, uses
 * follow_line to re-rank with each of the top four as the last tap, and with a known profile lists
 * acting tiles never tapped. describe_tile names each tile by its trimmed label with a 1-based
 * page and tile, or by the numbers alone.
 */
#include "usage/usage_top.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text.h"
#include "usage/oracle.h"

namespace korrimand::usage {
namespace {

// The report lists five tiles by share and follows the first four of them.
constexpr std::size_t shown_candidates = 5;
constexpr std::size_t followed_candidates = 4;

std::string follow_line(const Profile* profile, const UsageModel& model, TilePlace from) {
  // The same ranking the oracle uses, with from as the last tap. A next tile appears only once at
  // least 12 transition weight leaves from. The percentage is the blended score, so 0.525 prints
  // as "53%".
  const auto next = first_supported(rank(model, from));
  if (!next) return fmt::format("  after {} -> no clear next", describe_tile(profile, from));
  return fmt::format("  after {} -> {} ({:.0f}%)", describe_tile(profile, from), describe_tile(profile, next->place),
                     next->score * 100);
}

// Tiles that do something and were never tapped, in page and slot order.
std::vector<std::string> never_pressed(const Profile& profile, const UsageModel& model) {
  std::vector<std::string> found;
  // Both bounds stop at 255 because TilePlace holds bytes; taps beyond that range cannot be in the
  // model.
  for (std::size_t page = 0; page < profile.pages.size() && page <= 255; ++page) {
    for (std::size_t slot = 0; slot < profile.pages[page].size() && slot <= 255; ++slot) {
      const auto& tile = profile.pages[page][slot];
      const TilePlace place{static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(slot)};
      const bool acts = tile.tap.type != ActionType::none || tile.hold.type != ActionType::none;
      // Same packing as the oracle's key, so the lookup matches the model's keys.
      if (acts && !model.popularity.contains(static_cast<std::uint16_t>(page << 8 | slot))) {
        found.push_back(describe_tile(&profile, place));
      }
    }
  }
  return found;
}

}  // namespace

std::string describe_tile(const Profile* profile, TilePlace place) {
  const auto* tile = profile ? tile_at(*profile, place) : nullptr;
  const auto label = tile ? trim(tile->label) : std::string_view();
  // Page 0, tile 3 prints as "p1t4".
  if (label.empty()) return fmt::format("p{}t{}", place.page + 1, place.tile + 1);
  return fmt::format("{} (p{}t{})", label, place.page + 1, place.tile + 1);
}

std::vector<std::string> usage_top(std::string_view name, const Profile* profile, std::string_view log,
                                   std::int64_t now) {
  const auto model = build_model(read_taps(log, name), now);
  const auto ranked = rank(model, std::nullopt);
  if (ranked.empty()) return {fmt::format("nothing recorded for {} yet", name)};
  // total is the sum of decayed weights, not a count of taps: ten taps each 30 days old show as 5.
  std::vector<std::string> lines{fmt::format("{}: {:.0f} presses of evidence", name, model.total)};
  // first() is given the smaller of the size and the limit, so fewer candidates are fine.
  for (const auto& candidate : std::span(ranked).first(std::min(ranked.size(), shown_candidates))) {
    lines.push_back(fmt::format("  {:>5.1f}%  {}", candidate.score * 100, describe_tile(profile, candidate.place)));
  }
  lines.emplace_back("what tends to follow what:");
  for (const auto& candidate : std::span(ranked).first(std::min(ranked.size(), followed_candidates))) {
    lines.push_back(follow_line(profile, model, candidate.place));
  }
  if (profile) {
    const auto unused = never_pressed(*profile, model);
    if (!unused.empty()) lines.push_back(fmt::format("never pressed: {}", fmt::join(unused, ", ")));
  }
  return lines;
}

}  // namespace korrimand::usage
