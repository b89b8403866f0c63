/*
 * Reads and writes the tile library. library_from_json parses text and reads each array element
 * with read_library_entry, which uses the profile reader for the tile. library_to_json builds the
 * same shape back, using tile_json for the tile. load_library and save_library wrap those two
 * around the library file in the profiles folder, and load_library treats a missing file as an
 * empty library.
 */
#include "profile/library.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/json_write.h"
#include "base/utf8_path.h"
#include "platform/files.h"
#include "profile/profile_json.h"

namespace korrimand {
namespace {

// Size cap passed to platform::read_file when loading the library file.
constexpr std::uint64_t library_file_limit = 16 * 1024 * 1024;  // thousands of tiles


// Mirror of read_library_group: "common" and "other" are written as bare strings, and an app group
// as a one-key object such as {"app": "excel.exe"}.
nlohmann::ordered_json group_json(const LibraryGroup& group) {
  switch (group.kind) {
    case LibraryGroup::Kind::common:
      return "common";
    case LibraryGroup::Kind::other:
      return "other";
    case LibraryGroup::Kind::app:
      return nlohmann::ordered_json{{"app", group.app}};
  }
  // Reached only for a kind outside the enumerators, which writes "common".
  return "common";
}

}  // namespace

Result<LibraryGroup> read_library_group(const JsonValue& value) {
  if (value.kind == JsonKind::string) {
    if (value.text == "common") return LibraryGroup{.kind = LibraryGroup::Kind::common};
    if (value.text == "other") return LibraryGroup{.kind = LibraryGroup::Kind::other};
    // Any other string is rejected at the value's end, listing the two accepted names.
    return fail(unknown_variant(value.end, value.text, {"common", "other"}));
  }
  if (value.kind != JsonKind::object) return fail(invalid_type(value, "a library group"));
  // The object must have exactly one member, so {} and objects with extra keys are both refused
  // before the key is looked at.
  if (value.members.size() != 1) return fail(invalid_value(value, "a map with the single key `app`"));
  const JsonMember& member = value.members.front();
  if (member.key != "app") return fail(unknown_variant(member.key_end, member.key, {"app"}));
  // The app name must itself be a JSON string.
  auto app = json_string(member.value);
  if (!app) return fail(std::move(app.error()));
  return LibraryGroup{.kind = LibraryGroup::Kind::app, .app = std::move(*app)};
}

Result<Entry> read_library_entry(const JsonValue& value) {
  auto object = JsonObject::open(value, "a library entry");
  if (!object) return fail(std::move(object.error()));
  Entry entry;
  JsonFields fields(*object);
  fields.required("name", entry.name, json_string)
      .required("group", entry.group, read_library_group)
      .required("tile", entry.tile, read_tile);
  // done combines the fields' status with the filled entry to form the result.
  return done(fields, std::move(entry));
}

Result<std::vector<Entry>> library_from_json(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return fail(std::move(document.error()));
  // The top level must be an array, and each element is read as an entry.
  return json_array(*document, read_library_entry);
}

Result<std::string> library_to_json(const std::vector<Entry>& entries) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const Entry& entry : entries) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["name"] = entry.name;
    item["group"] = group_json(entry.group);
    item["tile"] = tile_json(entry.tile);
    out.push_back(std::move(item));
  }
  // Written pretty, unlike the compact layout of profiles_to_json.
  return write_json(out, JsonLayout::pretty);
}

Result<std::vector<Entry>> load_library(const std::filesystem::path& profiles_folder) {
  const auto path = profiles_folder / library_file_name;
  std::error_code error;
  // Only a clean "does not exist" answer yields an empty library. If the existence check itself
  // fails, the code falls through so that read_file reports the problem.
  if (!std::filesystem::exists(path, error) && !error) return std::vector<Entry>{};
  auto text = platform::read_file(path, library_file_limit);
  if (!text) return fail(std::move(text.error()));
  return library_from_json(*text);
}

Status save_library(const std::filesystem::path& profiles_folder, const std::vector<Entry>& entries) {
  std::error_code error;
  // The folder may already exist; only a reported error stops the save.
  std::filesystem::create_directories(profiles_folder, error);
  if (error) {
    return fail(wrap(make_error("{}", error.message()), fmt::format("creating {}", utf8_of(profiles_folder))));
  }
  auto text = context(library_to_json(entries), "encoding {}", library_file_name);
  if (!text) return fail(std::move(text.error()));
  const auto path = profiles_folder / library_file_name;
  // A trailing newline is appended to the encoded text before it is written.
  return context(platform::replace_file(path, *text + "\n"), "writing {}", utf8_of(path));
}

}  // namespace korrimand
