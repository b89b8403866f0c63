#pragma once
// The profiles folder: one "{name}.json" per profile, read all at once and kept in profile order.

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "profile/profile.h"

namespace korrimand {

/// Profile order's comparison: "default" first, then profiles with a title rule, then by name byte
/// by byte.
[[nodiscard]] bool comes_before(const Profile& a, const Profile& b);

/// Puts profiles in profile order, stably: "default" first, then those with a title rule, then
/// by name byte by byte. `goto_profile`, the compiler and auto-follow all count in this order.
void sort_profiles(std::vector<Profile>& profiles);

/// Every file of the folder whose extension is exactly "json", read in ascending path order and
/// returned in profile order. The first file that fails fails the load: "reading profiles
/// directory {}", "reading {}", "parsing {}" over the reader's message.
[[nodiscard]] Result<std::vector<Profile>> load_profiles(const std::filesystem::path& folder);

/// The file a profile is saved to: "{name}.json" in the folder.
[[nodiscard]] std::filesystem::path profile_file(const std::filesystem::path& folder, std::string_view name);

/// Writes each profile, in list order, to its file, replacing it; creates the folder first. The
/// first failure stops the save and files already written stay: "creating {}", "serializing
/// profile {}", "writing {}". Files of removed or renamed profiles are the caller's to delete.
[[nodiscard]] Status save_profiles(const std::filesystem::path& folder, const std::vector<Profile>& profiles);

}  // namespace korrimand
