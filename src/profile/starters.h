#pragma once
// What a new user starts from: the four starter profiles and the sample backdrop, written into an
// empty profiles folder at first run and on `korrimand init`.

#include <array>
#include <filesystem>
#include <string_view>

#include "base/error.h"

namespace korrimand {

/// One starter profile: its name (also its file name without ".json") and its carried text.
struct StarterProfile {
  std::string_view name;
  std::string_view text;
};

inline constexpr std::string_view sample_backdrop_name = "vever_bg.png";

/// The starter profiles in the order they are written: default, chrome, code, outlook.
[[nodiscard]] std::array<StarterProfile, 4> starter_profiles();

/// The PNG bytes of the sample backdrop (320 x 240, RGB).
[[nodiscard]] std::string_view sample_backdrop();

/// First run: unless the folder holds an entry whose extension is exactly "json", writes every
/// starter profile (skipping any that fails) and returns how many were written. Creates the folder.
[[nodiscard]] int provision_starter_profiles(const std::filesystem::path& profiles);

/// Writes the sample backdrop when the folder holds nothing of its name; true when it was written.
[[nodiscard]] bool restore_sample_backdrop(const std::filesystem::path& profiles);

/// `korrimand init`: writes each starter profile that is missing, or every one with `force`, and
/// logs what it did. Stops at the first file it cannot write.
[[nodiscard]] Status init_starter_profiles(const std::filesystem::path& profiles, bool force);

}  // namespace korrimand
