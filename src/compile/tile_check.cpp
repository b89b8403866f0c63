/*
 * Validates one tile by itself: its face first, then its jumps, its tap's encoding, its
 * alternates, its toggle, timer, repeat, link and web-request rules, and last its hold's encoding.
 * Each step returns a Status, and the first failure is handed back unchanged, so later steps do
 * not run. Actions are encoded into throwaway ActionTables, so checking a tile leaves the tables
 * of a compilation untouched. tile_whereabouts formats the 1-based location a compile error names.
 */
#include "compile/tile_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "compile/action_encoding.h"
#include "compile/tile_rules.h"
#include "profile/cond_shape.h"
#include "render/face.h"

namespace korrimand {
namespace {

using card::ActionCode;
using card::ActionKind;

// A goto_page target is a 0-based index into this same profile's pages; in a profile of 3 pages,
// index 3 fails and is reported as "page 4 of 3".
Status check_jump(const ActionSpec& action, const Profile& profile, std::size_t profile_count) {
  if (action.type == ActionType::goto_page && action.page >= profile.pages.size()) {
    return fail("profile {} has a tile pointing at page {} of {}", profile.name, action.page + 1, profile.pages.size());
  }
  if (action.type == ActionType::goto_profile && action.profile >= profile_count) {
    return fail("profile {} has a tile pointing at profile {} of {}", profile.name, action.profile + 1, profile_count);
  }
  return {};
}

Status check_jumps(const TileSpec& tile, const Profile& profile, std::size_t profile_count) {
  Status outcome;
  // Once outcome holds an error, it keeps it; later nested actions are still visited but no longer
  // checked, so the first bad jump is the one reported.
  const auto visit = [&](const ActionSpec& action) {
    if (outcome) outcome = check_jump(action, profile, profile_count);
  };
  for_each_nested_action(tile.tap, visit);
  for_each_nested_action(tile.hold, visit);
  return outcome;
}

// `tap` is the already encoded resting tap; an alternate may replace it only when that tap and
// each alternate's own tap are PC-side.
Status check_alternates(const TileSpec& tile, const std::string& profile, const ActionCode& tap,
                        const ChordTranslator& translate) {
  const auto context = fmt::format("tile {} in profile {}", tile.label, profile);
  const bool any_tap = std::any_of(tile.when.begin(), tile.when.end(), [](const Variant& v) { return v.tap.has_value(); });
  if (any_tap && !swappable(tap)) {
    return fail(
        "{} has alternates that change its tap, but its tap runs on the device - the card fires it without asking, "
        "so the swap could never happen. Give the tile a PC-side tap (launch, shell, http, text, media, join) as its "
        "resting action.",
        context);
  }
  for (const auto& alternate : tile.when) {
    // Every alternate's condition shape is checked, including alternates that change only the
    // label or colour, before the tap test skips them.
    if (auto shape = check_condition_shape(alternate.cond); !shape) return fail(wrap(shape.error(), context));
    if (!alternate.tap) continue;
    ActionTables scratch;  // an alternate's tap never takes an id of the card's tables
    auto code = encode_action(*alternate.tap, scratch, translate);
    if (!code) return std::unexpected(code.error());
    if (!swappable(*code)) {
      return fail("{} has an alternate whose tap runs on the device. Only actions the daemon runs can be swapped at all.",
                  context);
    }
  }
  return {};
}

}  // namespace

// pc_action and media are the kinds the card format marks as run by the PC; action_kind masks off
// the confirm bit, so a confirmed PC-side tap still counts.
bool swappable(const ActionCode& tap) {
  return tap.action_kind() == ActionKind::pc_action || tap.action_kind() == ActionKind::media;
}

Status check_tile_rules(const TileSpec& tile, const Profile& profile, std::size_t profile_count,
                        const ChordTranslator& translate) {
  if (auto jumps = check_jumps(tile, profile, profile_count); !jumps) return jumps;
  // Tables of its own: the card's shared limits are the whole compilation's to check, not a tile's.
  ActionTables scratch;
  auto tap = encode_action(tile.tap, scratch, translate);
  if (!tap) return std::unexpected(tap.error());
  if (auto alternates = check_alternates(tile, profile.name, *tap, translate); !alternates) return alternates;
  // The toggle set and timer map are local to this call, so timer durations are compared only
  // among this tile's own timer actions.
  std::set<std::string> toggle_states;
  if (auto toggles = check_toggles(tile, profile.name, toggle_states); !toggles) return toggles;
  std::map<std::string, std::uint32_t> timer_secs;
  if (auto timers = check_timers(tile, profile.name, timer_secs); !timers) return timers;
  if (auto repeats = check_repeats(tile, profile.name); !repeats) return repeats;
  if (auto links = check_links(tile, profile.name); !links) return links;
  if (auto requests = check_web_requests(tile, profile.name); !requests) return requests;
  // The hold is encoded last, into the same scratch tables as the tap.
  if (auto hold = encode_action(tile.hold, scratch, translate); !hold) return std::unexpected(hold.error());
  return {};
}

Status check_tile(const TileSpec& tile, const Profile& profile, std::size_t profile_count,
                  const std::filesystem::path& profiles_folder, const ChordTranslator& translate) {
  if (auto face = check_face(tile, profiles_folder); !face) return face;
  return check_tile_rules(tile, profile, profile_count, translate);
}

std::string tile_whereabouts(const std::string& profile, std::size_t page, std::size_t slot, const std::string& label) {
  const auto named = label.empty() ? std::string("(no label)") : fmt::format("\"{}\"", label);
  return fmt::format("profile {}, page {}, tile {} {}", profile, page + 1, slot + 1, named);
}

}  // namespace korrimand
