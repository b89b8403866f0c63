/*
 * Parses colour text into bytes, checks a proposed profile name against the deck's 12-byte limit,
 * the filename-forbidden characters and the other profiles' names, and resolves picture paths
 * against the profiles folder. Small ASCII helpers in the anonymous namespace serve these checks.
 */
#include "profile/profile_rules.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8_path.h"

namespace korrimand {
namespace {

// Gives nullopt for anything that is not a hex digit, and the caller reports that as "bad colour".
std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

bool is_ascii(std::string_view text) {
  // Casting to unsigned char makes bytes of multi-byte characters compare as 0x80 or above.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string forbidden_characters_message() {
  std::string message = "a name is also a filename, so none of ";
  for (const char c : forbidden_name_characters) {
    // Each character is preceded by a space, so the message lists them one by one after "none of".
    message += ' ';
    message += c;
  }
  return message;
}

}  // namespace

Result<Rgb> parse_colour(std::string_view text) {
  std::string_view digits = trim(text);
  while (digits.starts_with('#')) digits.remove_prefix(1);
  // A string with a non-ASCII byte is refused here with the shape message before any digit is
  // read, because its byte length would not match its character count.
  if (!is_ascii(digits) || (digits.size() != 3 && digits.size() != 6)) {
    return fail("colour {} must be #rgb or #rrggbb", text);
  }
  std::uint8_t values[6] = {};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto value = hex_digit(digits[i]);
    if (!value) return fail("bad colour {}", text);
    values[i] = *value;
  }
  // A short form repeats each digit: "f" is 15*17 = 255 and "8" is 136 (0x88).
  if (digits.size() == 3) {
    return Rgb{static_cast<std::uint8_t>(values[0] * 17), static_cast<std::uint8_t>(values[1] * 17),
               static_cast<std::uint8_t>(values[2] * 17)};
  }
  // Each pair is high*16 + low, so "#1a2b3c" gives 26, 43, 60.
  return Rgb{static_cast<std::uint8_t>(values[0] * 16 + values[1]),
             static_cast<std::uint8_t>(values[2] * 16 + values[3]),
             static_cast<std::uint8_t>(values[4] * 16 + values[5])};
}

Status check_profile_name(std::string_view candidate, const std::vector<Profile>& profiles,
                          std::optional<std::size_t> renaming) {
  const std::string_view name = trim(candidate);
  if (name.empty()) return fail("a profile needs a name - it is what the file is called");
  // The deck keeps the name in 12 bytes, so multi-byte characters count for what they take.
  if (name.size() > 12) return fail("twelve characters at most: the deck packs the name into 12 bytes");
  if (name.find_first_of(forbidden_name_characters) != std::string_view::npos) {
    return fail("{}", forbidden_characters_message());
  }
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    // A new profile passes nullopt, which equals no index, so it is compared with every profile.
    // Renaming lets a profile keep its own name, or change only its case.
    if (renaming == i) continue;
    // The trimmed candidate is compared with the stored name as it is.
    if (equal_ignoring_ascii_case(name, profiles[i].name)) return fail("another profile already has this name");
  }
  return {};
}

std::filesystem::path picture_path(const std::filesystem::path& profiles_folder, std::string_view picture) {
  const std::filesystem::path path = path_from_utf8(picture);
  // An absolute path ignores the folder. A relative one, including one holding "..", is joined to
  // it unchanged.
  if (path.is_absolute()) return path;
  return profiles_folder / path;
}

}  // namespace korrimand
