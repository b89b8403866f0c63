#pragma once
// Portable deck files: one profile with its pictures and the packages it needs, in one JSON file
// that moves between machines (`korrimand deck export`, `deck import`, `deck list`).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "packages/dependencies.h"
#include "profile/profile.h"

namespace korrimand {

/// The ids of the packages a profile's tiles use (extension actions wherever a press can reach
/// them, and widget faces), sorted and without repeats.
[[nodiscard]] std::vector<std::string> packages_used(const Profile& profile);

/// True for a relative path made only of ordinary components: no root, no drive such as "C:", no
/// "." or ".." and no empty component. Both "/" and "\" separate components, so a deck written on
/// either system is judged the same way on both.
[[nodiscard]] bool is_plain_relative_path(std::string_view path);

/// Whether `deck import` takes the deck at all: the schema this build reads, a plain name (letters,
/// digits, spaces, "-" and "_", trimmed), at least one page.
[[nodiscard]] Status check_deck(const Portable& deck);

/// A picture a deck file carries: its plain relative path in the profiles folder and the file's bytes.
struct DeckPicture {
  std::string path;
  std::string bytes;
};

/// Every picture of the deck, each path checked (plain, relative, a picture extension) and each
/// picture's Base64 decoded and its bytes decoded as a picture: what `deck import` writes, all known
/// good before the first write, so a deck that tries to reach outside the profiles folder, to replace a
/// file that is not a picture (a profile, the library, a settings file), or carries a broken picture,
/// leaves the folder untouched.
[[nodiscard]] Result<std::vector<DeckPicture>> decode_deck_pictures(const Portable& deck);

/// `deck list`: one line per profile of the folder, in profile order.
[[nodiscard]] Status list_decks(const std::filesystem::path& profiles);

/// `deck export`: writes the profile called `name` with its pictures and requirements to `output`,
/// or to "{name}.deck" in the current folder. An existing file is replaced only with `force`.
[[nodiscard]] Status export_deck(const std::filesystem::path& profiles, std::span<const InstalledPackage> installed,
                                 std::string_view name, const std::optional<std::filesystem::path>& output,
                                 bool force);

/// `deck import`: adds the deck file's pictures and profile to the profiles folder, then reports the
/// packages it needs that are missing here. Every picture path and every picture's Base64 is checked
/// before anything is written; the profile file is written last.
[[nodiscard]] Status import_deck(const std::filesystem::path& profiles, std::span<const InstalledPackage> installed,
                                 const std::filesystem::path& file, bool force);

}  // namespace korrimand
