/*
 * Loads and saves the profiles folder. Loading lists the ".json" files other than the library's,
 * sorts their paths, reads each under a size limit, parses it and puts the result in profile
 * order; any failure ends the load. Saving creates the folder, then checks each profile's name as
 * a file name, serializes the profile and replaces its file. comes_before defines the order that
 * loading, sorting and the link code share.
 */
#include "profile/profiles_folder.h"

#include <algorithm>
#include <system_error>
#include <tuple>

#include "base/utf8_path.h"
#include "platform/files.h"
#include "profile/library.h"
#include "profile/profile_json.h"

namespace korrimand {
namespace {

// Far above what the deck's limits let a profile hold; a longer file is not read.
constexpr std::uint64_t profile_file_limit = 16 * 1024 * 1024;

Result<std::vector<std::filesystem::path>> list_profile_files(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error);
  if (error)
    return fail(wrap(make_error("{}", error.message()), fmt::format("reading profiles directory {}", utf8_of(folder))));
  std::vector<std::filesystem::path> paths;
  // An entry that cannot be read ends the listing early rather than failing the load.
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    // The tile library sits in the same folder with the same extension, so it is skipped by its
    // exact file name.
    if (entry->path().extension() == ".json" && entry->path().filename() != library_file_name) {
      paths.push_back(entry->path());
    }
  }
  // Directory iteration order is unspecified; sorting makes the read order, and so which bad file
  // is reported first, the same on every run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool is_library_name(std::string_view name) {
  constexpr std::string_view library = "library";
  // Only `a` is lowered because the literal is already lowercase. "Library" and "LIBRARY" both
  // match.
  return name.size() == library.size() && std::equal(name.begin(), name.end(), library.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// A name that would put the file outside the folder, or where no load finds it, must not be saved;
// nor one whose file is the tile library's.
Status check_file_name(std::string_view name) {
  // The view is built with length 3 so that it holds the NUL character; built from the literal
  // alone it would stop at the NUL.
  if (name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return fail("its name is not a plain file name");
  }
  if (is_library_name(name)) return fail("its file would replace the tile library, {}", library_file_name);
  return {};
}

}  // namespace

bool comes_before(const Profile& a, const Profile& b) {
  // In a tuple, false sorts before true. So a profile named exactly "default" comes first, then
  // profiles with a non-empty title rule, then names compared as std::string. For example, "Zoom"
  // with a title rule comes before "apps" without one.
  return std::forward_as_tuple(a.name != "default", a.match_title.empty(), a.name) <
         std::forward_as_tuple(b.name != "default", b.match_title.empty(), b.name);
}

void sort_profiles(std::vector<Profile>& profiles) {
  // Profiles that compare equal, as two profiles with the same name would, keep their relative
  // order.
  std::stable_sort(profiles.begin(), profiles.end(), comes_before);
}

Result<std::vector<Profile>> load_profiles(const std::filesystem::path& folder) {
  auto paths = list_profile_files(folder);
  if (!paths) return fail(std::move(paths.error()));
  std::vector<Profile> profiles;
  profiles.reserve(paths->size());
  for (const auto& path : *paths) {
    // The size limit keeps a huge or wrong file from being read whole into memory.
    auto text = context(platform::read_file(path, profile_file_limit), "reading {}", utf8_of(path));
    if (!text) return fail(std::move(text.error()));
    auto profile = context(profile_from_json(*text), "parsing {}", utf8_of(path));
    if (!profile) return fail(std::move(profile.error()));
    profiles.push_back(std::move(*profile));
  }
  // File path order is not profile order: "alpha.json" sorts before "default.json", but "default"
  // must come first.
  sort_profiles(profiles);
  return profiles;
}

std::filesystem::path profile_file(const std::filesystem::path& folder, std::string_view name) {
  // Converting the name from UTF-8 gives names with non-ASCII characters the right file name on
  // every platform.
  return folder / path_from_utf8(std::string(name) + ".json");
}

Status save_profiles(const std::filesystem::path& folder, const std::vector<Profile>& profiles) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(wrap(make_error("{}", error.message()), fmt::format("creating {}", utf8_of(folder))));
  for (const Profile& profile : profiles) {
    Status name_ok = check_file_name(profile.name);
    // The name is checked before serializing, so a profile whose file would fall outside the
    // folder or replace the library is never written.
    if (!name_ok) return context(std::move(name_ok), "serializing profile {}", profile.name);
    auto text = context(profile_to_json(profile), "serializing profile {}", profile.name);
    if (!text) return fail(std::move(text.error()));
    const auto path = profile_file(folder, profile.name);
    // The newline is added here; the serialized text does not end in one.
    Status written = context(platform::replace_file(path, *text + "\n"), "writing {}", utf8_of(path));
    if (!written) return written;
  }
  return {};
}

}  // namespace korrimand
