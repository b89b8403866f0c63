/*
 * Moves one profile between machines as a single JSON deck. Export loads the named profile,
 * encodes every picture it draws as Base64 keyed by its relative path, and lists the packages its
 * actions and widgets use, each with the installed version when known. Import reads a size-capped
 * file, parses and checks it, and trims the name. It refuses a name clash unless forced, then
 * decodes and validates every picture before writing any. The pictures are written first and the
 * profile last, and missing packages are reported. List logs one summary line per profile in the
 * folder.
 */
#include "deck/portable_deck.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "base/utf8_path.h"
#include "home/log.h"
#include "base/text.h"
#include "picture/image.h"
#include "platform/files.h"
#include "profile/base64.h"
#include "profile/profile_json.h"
#include "profile/profiles_folder.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// The one deck format this build reads and writes.
constexpr std::uint32_t deck_schema = 1;
// A profile with its pictures written out; a longer file is not read.
constexpr std::uint64_t deck_file_limit = 256 * 1024 * 1024;

// An extension action or a widget names its package before the last ".".
void add_package_of(std::string_view id, std::set<std::string>& packages) {
  // The package is everything before the last dot: "tools.ping" gives "tools" and "a.b.c" gives
  // "a.b". An id with no dot, or whose only dot is its first character, adds nothing.
  const auto dot = id.rfind('.');
  if (dot != std::string_view::npos && dot > 0) packages.emplace(id.substr(0, dot));
}

// Recurses so a toggle's on and off actions and every step of a sequence are searched; only
// extension actions name a package, and every other type adds none.
void add_packages_of(const ActionSpec& action, std::set<std::string>& packages) {
  switch (action.type) {
    case ActionType::extension:
      add_package_of(action.action, packages);
      break;
    case ActionType::toggle:
      add_packages_of(*action.on, packages);
      add_packages_of(*action.off, packages);
      break;
    case ActionType::sequence:
      for (const ActionSpec& step : action.steps) add_packages_of(step, packages);
      break;
    default:
      break;
  }
}

std::size_t tile_count(const Profile& profile) {
  std::size_t count = 0;
  for (const Page& page : profile.pages) count += page.size();
  return count;
}

// The set removes duplicates, so a picture drawn by several tiles is encoded once, and the result
// comes out sorted. The profile screen's image counts as one of the pictures.
std::vector<std::string> pictures_of(const Profile& profile) {
  std::set<std::string> pictures;
  for (const Page& page : profile.pages) {
    for (const TileSpec& tile : page) {
      if (!tile.icon.empty()) pictures.insert(tile.icon);
    }
  }
  if (profile.screen && !profile.screen->image.empty()) pictures.insert(profile.screen->image);
  return {pictures.begin(), pictures.end()};
}

Error not_inside(std::string_view path) { return make_error("{} is not a path inside the profiles folder", path); }

// The first installed package with exactly this id, or null when none is installed.
const InstalledPackage* find_installed(std::span<const InstalledPackage> installed, std::string_view id) {
  const auto found = std::ranges::find_if(installed, [&](const InstalledPackage& p) { return p.id == id; });
  return found == installed.end() ? nullptr : &*found;
}

// Matches the name exactly, with no trimming, against every profile the folder loads; a load
// failure is passed on unchanged.
Result<Profile> find_profile(const fs::path& profiles, std::string_view name) {
  auto loaded = load_profiles(profiles);
  if (!loaded) return fail(std::move(loaded.error()));
  const auto found = std::ranges::find_if(*loaded, [&](const Profile& p) { return p.name == name; });
  if (found == loaded->end()) return fail("no profile called {}; try: korrimand deck list", name);
  return std::move(*found);
}

// Each path is checked as plain and relative before anything is read, so export never reads
// outside the profiles folder. Each file is read with the max_picture_file_bytes cap, and the map
// key is the same relative path the tile names.
Result<std::map<std::string, std::string>> encode_pictures(const fs::path& profiles, const Profile& profile) {
  std::map<std::string, std::string> icons;
  for (const std::string& picture : pictures_of(profile)) {
    if (!is_plain_relative_path(picture)) return fail(not_inside(picture));
    const fs::path full = profiles / path_from_utf8(picture);
    auto bytes = platform::read_file(full, max_picture_file_bytes);
    if (!bytes) return fail(wrap(std::move(bytes.error()), fmt::format("reading {} for the tile that draws it", utf8_of(full))));
    icons.emplace(picture, base64_encode(*bytes));
  }
  return icons;
}

// Trims first, so "  work  " is plain. "work/home" is not, because of the "/", and neither is an
// empty or all-space name.
bool is_plain_name(std::string_view name) {
  name = trim(name);
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_';
  });
}

// Parent folders are created as needed and each file is replaced whole. The loop stops at the
// first failure, and pictures already written stay in place.
Status write_pictures(const fs::path& profiles, const std::vector<DeckPicture>& pictures) {
  for (const DeckPicture& picture : pictures) {
    const fs::path target = profiles / path_from_utf8(picture.path);
    const fs::path folder = target.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(wrap(make_error("{}", error.message()), fmt::format("creating {}", utf8_of(folder))));
    if (auto written = platform::replace_file(target, picture.bytes); !written) {
      return fail(wrap(std::move(written.error()), fmt::format("writing {}", utf8_of(target))));
    }
  }
  return {};
}

}  // namespace

// A schema of 0 and a larger schema get different advice. The name test works on the trimmed name,
// and a deck without pages is refused.
Status check_deck(const Portable& deck) {
  if (deck.schema_version != deck_schema) {
    return fail("deck schema {} - this build reads schema {}. {}", deck.schema_version, deck_schema,
                deck.schema_version == 0 ? "It predates this format."
                                         : "It was written by a newer Korrimand; update this one.");
  }
  if (!is_plain_name(deck.profile.name)) return fail("deck name {} is not a plain name", deck.profile.name);
  if (deck.profile.pages.empty()) return fail("deck {} has no pages", deck.profile.name);
  return {};
}

// Each entry is checked in full before the next one: plain relative path, picture extension,
// Base64 and a trial image decode. The decoded image is only a test; the raw bytes are what gets
// kept and written.
Result<std::vector<DeckPicture>> decode_deck_pictures(const Portable& deck) {
  std::vector<DeckPicture> pictures;
  for (const auto& [path, text] : deck.icons) {
    if (!is_plain_relative_path(path)) return fail(not_inside(path));
    if (!has_picture_extension(path)) return fail("{} is not a picture (png, jpg, jpeg, gif, bmp or ico)", path);
    auto bytes = base64_decode(text);
    if (!bytes) return fail(wrap(std::move(bytes.error()), fmt::format("the picture for {}", path)));
    if (auto decoded = decode_image(*bytes); !decoded) {
      return fail(wrap(std::move(decoded.error()), fmt::format("the picture for {}", path)));
    }
    pictures.push_back({path, std::move(*bytes)});
  }
  return pictures;
}

// Searches each tile's tap and hold actions, only the tap of its "when" variants, and the widget
// id of a live widget face. The set keeps the result sorted and free of repeats.
std::vector<std::string> packages_used(const Profile& profile) {
  std::set<std::string> packages;
  for (const Page& page : profile.pages) {
    for (const TileSpec& tile : page) {
      add_packages_of(tile.tap, packages);
      add_packages_of(tile.hold, packages);
      for (const Variant& alternate : tile.when) {
        if (alternate.tap) add_packages_of(*alternate.tap, packages);
      }
      if (tile.live && tile.live->kind == LiveKind::widget) add_package_of(tile.live->widget, packages);
    }
  }
  return {packages.begin(), packages.end()};
}

// Components run between separators up to the end of the string, so "icons/a.png" passes. "/a.png"
// and "icons/" fail on an empty component, "C:x/a.png" fails on a first component shaped like a
// drive, and "a/../b" fails on "..".
bool is_plain_relative_path(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  bool first = true;
  for (std::size_t start = 0; start <= path.size();) {
    const auto end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    const bool drive = component.size() >= 2 && component[1] == ':' &&
                       ((component[0] >= 'a' && component[0] <= 'z') || (component[0] >= 'A' && component[0] <= 'Z'));
    if (first && drive) return false;
    first = false;
    // Setting start one past the separator lets a trailing separator yield a final empty
    // component, because the loop still runs when start equals the size.
    start = end + 1;
  }
  return true;
}

Status list_decks(const fs::path& profiles) {
  auto loaded = load_profiles(profiles);
  if (!loaded) return fail(std::move(loaded.error()));
  for (const Profile& profile : *loaded) {
    const auto packages = packages_used(profile);
    const std::string needs = packages.empty() ? "" : fmt::format("  needs {}", fmt::join(packages, ", "));
    // One line per profile, e.g. "work  2 page(s), 30 tile(s)  needs media, tools"; the needs part
    // is left off when no package is used.
    log_line(fmt::format("{}  {} page(s), {} tile(s){}", profile.name, profile.pages.size(), tile_count(profile), needs));
  }
  return {};
}

Status export_deck(const fs::path& profiles, std::span<const InstalledPackage> installed, std::string_view name,
                   const std::optional<fs::path>& output, bool force) {
  auto profile = find_profile(profiles, name);
  if (!profile) return fail(std::move(profile.error()));
  // Without an output path the file is "{name}.deck" in the current folder. An error from the
  // existence check is ignored and counts as no file.
  const fs::path target = output.value_or(path_from_utf8(fmt::format("{}.deck", name)));
  std::error_code error;
  if (!force && fs::exists(target, error)) return fail("{} exists. Re-run with --force to replace it.", utf8_of(target));

  auto icons = encode_pictures(profiles, *profile);
  if (!icons) return fail(std::move(icons.error()));
  Portable deck{.schema_version = deck_schema, .profile = std::move(*profile), .dependencies = {}, .icons = std::move(*icons)};
  for (const std::string& id : packages_used(deck.profile)) {
    const InstalledPackage* package = find_installed(installed, id);
    // A version is recorded only for a package that is installed here and has a non-empty version;
    // any other dependency carries no version.
    deck.dependencies.push_back(
        {id, package && !package->version.empty() ? std::optional(package->version) : std::nullopt});
  }

  auto text = portable_to_json(deck);
  // The file is replaced only when the JSON could be built; otherwise the build error becomes the
  // failure reported below.
  Status written = text ? platform::replace_file(target, *text) : Status(fail(std::move(text.error())));
  if (!written) return fail(wrap(std::move(written.error()), fmt::format("writing {}", utf8_of(target))));

  log_line(fmt::format("wrote {} with {} picture(s) to {}", deck.profile.name, deck.icons.size(), utf8_of(target)));
  for (const Dependency& dependency : deck.dependencies) {
    log_line(fmt::format("  it needs {}{}", dependency.id,
                         dependency.version ? fmt::format(" {}", *dependency.version)
                                            : std::string(" (not installed here, so no version is claimed)")));
  }
  return {};
}

Status import_deck(const fs::path& profiles, std::span<const InstalledPackage> installed, const fs::path& file,
                   bool force) {
  auto text = platform::read_file(file, deck_file_limit);
  if (!text) return fail(wrap(std::move(text.error()), fmt::format("reading {}", utf8_of(file))));
  auto deck = portable_from_json(*text);
  if (!deck) return fail(wrap(std::move(deck.error()), fmt::format("{} is not a Korrimand deck", utf8_of(file))));
  // The log line names the trimmed profile name even before the deck is checked.
  log_line(fmt::format("{} - {} page(s), {} picture(s)", trim(deck->profile.name), deck->profile.pages.size(),
                       deck->icons.size()));

  if (auto checked = check_deck(*deck); !checked) return checked;
  // "  work  " is the profile "work": the same name for the clash check, the file and the profile.
  deck->profile.name = std::string(trim(deck->profile.name));
  const fs::path saved_file = profile_file(profiles, deck->profile.name);
  std::error_code error;
  // The clash test uses the file the trimmed name maps to; with force an existing profile file is
  // overwritten.
  if (!force && fs::exists(saved_file, error)) {
    return fail("{} already has a profile called {}. Re-run with --force to replace it.", utf8_of(profiles),
                deck->profile.name);
  }

  auto pictures = decode_deck_pictures(*deck);
  if (!pictures) return fail(std::move(pictures.error()));
  // Pictures go in before the profile, so the profile file only appears once every picture it
  // draws is on disk.
  if (auto written = write_pictures(profiles, *pictures); !written) return written;
  if (auto saved = save_profiles(profiles, {deck->profile}); !saved) return saved;
  log_line(fmt::format("imported to {}", utf8_of(saved_file)));

  report_missing(missing_dependencies(deck->dependencies, installed));
  return {};
}

}  // namespace korrimand
