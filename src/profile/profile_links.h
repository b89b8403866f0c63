#pragma once
// Profile links (goto_profile) store a position in profile order. When profiles are added, renamed
// or removed the order changes, so the list is put back into profile order and every link is moved
// to where its profile now stands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "profile/profile.h"

namespace korrimand {

/// Where a link to a removed profile points: no deck holds this many profiles, so the link keeps
/// pointing at nothing whatever is added later, and the compiler refuses it.
inline constexpr std::uint8_t gone_profile = 255;

/// Puts `profiles` into profile order and rewrites every goto_profile in them (taps, holds,
/// alternates' taps, toggles' branches, sequences' steps) so that each link keeps its profile.
/// `origins[i]` is the position profiles[i] held in the order the links count in (nothing for a
/// profile that is new) and `before` is how many profiles that order held. A link to a position no
/// profile comes from (removed, or never there) becomes `gone_profile`. Returns, for each profile
/// as given, its new position.
std::vector<std::size_t> reorder_keeping_links(std::vector<Profile>& profiles,
                                               const std::vector<std::optional<std::size_t>>& origins,
                                               std::size_t before);

}  // namespace korrimand
