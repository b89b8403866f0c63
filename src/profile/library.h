#pragma once
// The tile library's file form: an array of entries, each a name, a group and a tile. The built-in
// library and the user's "library.json" in the profiles folder share it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json_document.h"
#include "profile/profile.h"

namespace korrimand {

/// The user library's file in the profiles folder; it is no profile, though it ends in ".json".
inline constexpr std::string_view library_file_name = "library.json";

/// "common", "other" or {"app": "excel.exe"}.
[[nodiscard]] Result<LibraryGroup> read_library_group(const JsonValue& value);
/// One entry: `name`, `group` and `tile`, all required.
[[nodiscard]] Result<Entry> read_library_entry(const JsonValue& value);

/// The entries of a library text (an array, nothing but white space after it).
[[nodiscard]] Result<std::vector<Entry>> library_from_json(std::string_view text);
/// The library text: two-space indent, tiles in the profile files' written form.
[[nodiscard]] Result<std::string> library_to_json(const std::vector<Entry>& entries);

/// The user's entries from "library.json" in the profiles folder: none when the file is missing;
/// otherwise the file's read error or the reader's message, for the caller to show.
[[nodiscard]] Result<std::vector<Entry>> load_library(const std::filesystem::path& profiles_folder);

/// Writes the user's entries to "library.json", creating the profiles folder first ("creating {}",
/// "encoding library.json", "writing {}").
[[nodiscard]] Status save_library(const std::filesystem::path& profiles_folder, const std::vector<Entry>& entries);

}  // namespace korrimand
