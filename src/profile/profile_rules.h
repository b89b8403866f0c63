#pragma once
// Small rules that several parts of the program share: colour text, profile names and picture paths.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "profile/profile.h"

namespace korrimand {

/// An 8-bit colour.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  bool operator==(const Rgb&) const = default;
};

/// "#rgb" or "#rrggbb", either case, white space around it and any number of leading "#" allowed
/// (none too). Errors: "colour {} must be #rgb or #rrggbb", "bad colour {}" (the text as given).
[[nodiscard]] Result<Rgb> parse_colour(std::string_view text);

/// The characters a profile name may not hold, because the name is also the file's name.
inline constexpr std::string_view forbidden_name_characters = "/\\:*?\"<>|";

/// Whether `candidate` (trimmed) may name the profile at position `renaming` (nothing for a new
/// profile): non-empty, at most 12 bytes, none of the forbidden characters, and unlike every other
/// profile's name ignoring ASCII case. The error is the message Studio shows.
[[nodiscard]] Status check_profile_name(std::string_view candidate, const std::vector<Profile>& profiles,
                                        std::optional<std::size_t> renaming);

/// Where a picture path points: an absolute path as it stands, anything else inside the profiles folder.
[[nodiscard]] std::filesystem::path picture_path(const std::filesystem::path& profiles_folder,
                                                 std::string_view picture);

}  // namespace korrimand
