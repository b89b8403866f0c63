/*
 * Checks a tile's rules beyond encoding, all built on one walk: for_each_nested_action visits an
 * action and recurses into toggle branches and sequence steps, and for_each_tile_action runs that
 * walk over the tap, the hold and each alternate's tap. tile_actions_of_type gathers pointers to
 * the matching actions, valid only while the tile lives. Each check returns the first rule broken,
 * with a message naming the tile's label and profile; the toggle and timer checks also fill a set
 * or map the caller owns.
 */
#include "compile/tile_rules.h"

#include <algorithm>
#include <vector>

#include "profile/web_request.h"

namespace korrimand {
namespace {

std::vector<const ActionSpec*> tile_actions_of_type(const TileSpec& tile, ActionType type) {
  std::vector<const ActionSpec*> found;
  for_each_tile_action(tile, [&](const ActionSpec& action) {
    if (action.type == type) found.push_back(&action);
  });
  return found;
}

std::string tile_context(const TileSpec& tile, const std::string& profile) {
  return fmt::format("tile {} in profile {}", tile.label, profile);
}

// Toggle and timer names are the first field of a tab-separated line in their state files.
bool holds_control_character(std::string_view name) {
  // The cast to unsigned char keeps bytes of 0x80 and above (UTF-8) from counting; only bytes
  // below 0x20 and DEL are refused.
  return std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

void for_each_nested_action(const ActionSpec& action, const std::function<void(const ActionSpec&)>& visit) {
  visit(action);
  // on and off are dereferenced unchecked, so every toggle must carry both branches; a toggle is
  // visited before its on branch, then its off branch.
  if (action.type == ActionType::toggle) {
    for_each_nested_action(*action.on, visit);
    for_each_nested_action(*action.off, visit);
  }
  if (action.type == ActionType::sequence) {
    for (const auto& step : action.steps) for_each_nested_action(step, visit);
  }
}

void for_each_tile_action(const TileSpec& tile, const std::function<void(const ActionSpec&)>& visit) {
  for_each_nested_action(tile.tap, visit);
  for_each_nested_action(tile.hold, visit);
  for (const auto& alternate : tile.when) {
    if (alternate.tap) for_each_nested_action(*alternate.tap, visit);
  }
}

Status check_toggles(const TileSpec& tile, const std::string& profile, std::set<std::string>& states) {
  for (const ActionSpec* toggle : tile_actions_of_type(tile, ActionType::toggle)) {
    if (!toggle->state.starts_with("toggle.")) {
      return fail("{} toggles {}, which must start with {} - the prefix is what keeps a switch from shadowing a reading.",
                  tile_context(tile, profile), toggle->state, "toggle.");
    }
    if (holds_control_character(toggle->state)) {
      return fail("{} toggles {}, a name holding a control character - a tab or a line break would split its line "
                  "in the toggles file", tile_context(tile, profile), toggle->state);
    }
    if (toggle->on->type == ActionType::toggle || toggle->off->type == ActionType::toggle) {
      return fail("{} has a toggle inside a toggle", tile_context(tile, profile));
    }
    // Only toggles that passed every check reach the set; a repeated name is kept once.
    states.insert(toggle->state);
  }
  return {};
}

Status check_timers(const TileSpec& tile, const std::string& profile, std::map<std::string, std::uint32_t>& timer_secs) {
  const auto timers = tile_actions_of_type(tile, ActionType::timer);
  for (const ActionSpec* timer : timers) {
    if (holds_control_character(timer->name)) {
      return fail("{} has a timer named {}, a name holding a control character - a tab or a line break would split "
                  "its line in the timers file", tile_context(tile, profile), timer->name);
    }
    // A reset, or a start_stop of 0 seconds, carries no duration and skips both the action check
    // and the agreement check; any other action besides start_stop is refused.
    if (timer->action == "reset" || (timer->action == "start_stop" && timer->secs == 0)) continue;
    if (timer->action != "start_stop") {
      return fail("{} has a timer that does {}, which is neither {} nor {}", tile_context(tile, profile), timer->action,
                  "start_stop", "reset");
    }
    // The first timer of a name fixes its seconds; a later one asking 60 against a recorded 30
    // fails, while a second 30 passes.
    const auto [known, inserted] = timer_secs.emplace(timer->name, timer->secs);
    if (!inserted && known->second != timer->secs) {
      return fail("{} starts timer {} at {}s, but another tile starts the same timer at {}s",
                  tile_context(tile, profile), timer->name, timer->secs, known->second);
    }
  }
  // `timers` counts every timer action, resets included, so a tile that only resets a timer still
  // satisfies this face check.
  const bool shows_timer = tile.live && tile.live->kind == LiveKind::timer;
  if (shows_timer && timers.empty()) {
    return fail("{} shows a timer but no timer action starts it - give it a tap of {{\"type\": \"timer\", \"action\": "
                "\"start_stop\"}}",
                tile_context(tile, profile));
  }
  if (!shows_timer && !timers.empty()) {
    return fail("{} drives a timer but does not show one - set its live face to \"timer\", or the press has nothing "
                "to change",
                tile_context(tile, profile));
  }
  return {};
}

Status check_repeats(const TileSpec& tile, const std::string& profile) {
  const auto repeats = tile_actions_of_type(tile, ActionType::repeat).size();
  const bool hold_repeats = tile.hold.type == ActionType::repeat;
  // The walk includes the hold, so a hold that is itself a repeat accounts for exactly one; any
  // count above that means a repeat sits in the tap, an alternate, a toggle branch or a sequence
  // step.
  if (repeats > (hold_repeats ? 1u : 0u)) {
    return fail("{} has a {{\"type\": \"repeat\"}} somewhere other than its hold - it belongs in \"hold\" and nowhere "
                "else, because what it repeats is the tap",
                tile_context(tile, profile));
  }
  if (!hold_repeats) return {};
  // The resting tap and every alternate that replaces it must be key chords; alternates without a
  // tap keep the resting chord.
  const bool taps_are_chords =
      tile.tap.type == ActionType::key &&
      std::all_of(tile.when.begin(), tile.when.end(),
                  [](const Variant& alternate) { return !alternate.tap || alternate.tap->type == ActionType::key; });
  if (!taps_are_chords) {
    return fail("{} holds to repeat, but its tap is not a key chord - only a chord can be held down, and the deck "
                "would press nothing",
                tile_context(tile, profile));
  }
  if (tile.tap_confirm) {
    return fail("{} holds to repeat a tap that asks before it fires - a marked action does nothing on the press that "
                "would start the repeat, so the two cancel out. Drop one of them",
                tile_context(tile, profile));
  }
  if (tile.hold_confirm) {
    return fail("{} asks before repeating, which would arm the tile and then wait for a second press that has "
                "nothing to run - {{\"type\": \"repeat\"}} is the press, not an action it fires",
                tile_context(tile, profile));
  }
  // Periods of 1 to 4 ms are refused; 0 and anything from 5 ms up pass.
  if (tile.hold.every >= 1 && tile.hold.every <= 4) {
    return fail("{} repeats every {}ms, which the card rounds to 0 - and 0 there means \"hold the key down and let "
                "the host set the rate\", not \"as fast as possible\". Ask for 10ms or more, or for 0 on purpose",
                tile_context(tile, profile), tile.hold.every);
  }
  return {};
}

Status check_links(const TileSpec& tile, const std::string& profile) {
  for (const ActionSpec* link : tile_actions_of_type(tile, ActionType::url)) {
    if (!link->url.starts_with("https://")) {
      return fail("{} opens {}, but only https:// links are ever opened - see docs/tiles.md",
                  tile_context(tile, profile), link->url);
    }
  }
  return {};
}

Status check_web_requests(const TileSpec& tile, const std::string& profile) {
  for (const ActionSpec* request : tile_actions_of_type(tile, ActionType::http)) {
    // The first failing request ends the check, its error wrapped with the tile's label and
    // profile.
    if (auto checked = check_web_request(request->url, request->method); !checked) {
      return fail(wrap(checked.error(), tile_context(tile, profile)));
    }
  }
  return {};
}

}  // namespace korrimand
