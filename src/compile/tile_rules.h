#pragma once
// The rules a tile must keep beyond its actions' own encodings: alternates that swap only PC-side
// taps, readable conditions, toggle names, timers that agree, repeats only as a hold, https links,
// web requests that stay on the web.

#include <functional>
#include <map>
#include <set>
#include <string>

#include "base/error.h"
#include "profile/profile.h"

namespace korrimand {

/// Calls `visit` on the tap, the hold and each alternate's tap, and on the branches of toggles and
/// the steps of sequences inside them, in that order.
void for_each_tile_action(const TileSpec& tile, const std::function<void(const ActionSpec&)>& visit);

/// The same walk over one action and what it contains.
void for_each_nested_action(const ActionSpec& action, const std::function<void(const ActionSpec&)>& visit);

/// Toggle names must start with "toggle." and toggles may not nest; valid names are collected.
[[nodiscard]] Status check_toggles(const TileSpec& tile, const std::string& profile, std::set<std::string>& states);

/// Timers: known actions, agreeing durations (recorded in `timer_secs`) and a timer face to show them.
[[nodiscard]] Status check_timers(const TileSpec& tile, const std::string& profile,
                                  std::map<std::string, std::uint32_t>& timer_secs);

/// A repeat belongs only in the hold, repeating a key chord, without confirmation, at 0 or 5+ ms.
[[nodiscard]] Status check_repeats(const TileSpec& tile, const std::string& profile);

/// Only https:// links are ever opened.
[[nodiscard]] Status check_links(const TileSpec& tile, const std::string& profile);

/// Web requests go to http or https addresses only, with a method that is one HTTP token.
[[nodiscard]] Status check_web_requests(const TileSpec& tile, const std::string& profile);

}  // namespace korrimand
