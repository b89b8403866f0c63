// The window's own icon is its _NET_WM_ICON, a list of ARGB pictures of several sizes. A window
// without one is matched to its program's desktop entry (by WM_CLASS or the executable's name),
// whose Icon= names a picture in the hicolor theme or in pixmaps; only PNG sizes are looked up, as
// the core decodes no SVG.

#include "platform/window_icon.h"

#include <algorithm>
#include <span>
#include <string>

#include "base/letter_case.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/posix/x_windows.h"
#include "platform/system.h"

namespace korrimand::platform {
namespace {

namespace fs = std::filesystem;
using x11::Session;

// Enough for a 512 x 512 picture besides the smaller ones; a longer list is cut and its last,
// incomplete picture left out.
constexpr std::uint32_t most_icon_words = 1U << 20;
constexpr std::uint64_t desktop_entry_limit = 64 * 1024;

IconPixels argb_to_rgba(std::span<const std::uint32_t> argb, int width, int height) {
  IconPixels icon{width, height, {}};
  icon.rgba.reserve(argb.size() * 4);
  for (const std::uint32_t pixel : argb) {
    icon.rgba.insert(icon.rgba.end(), {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                       static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 24)});
  }
  return icon;
}

// Of the pictures (width, height, then width x height pixels, one after another), the smallest that
// covers 32 x 32, else the largest.
std::optional<IconPixels> icon_nearest_32(const std::vector<std::uint32_t>& words) {
  std::size_t best = 0;
  std::uint64_t best_area = 0;
  bool best_covers = false;
  for (std::size_t at = 0; at + 2 <= words.size();) {
    const std::uint64_t width = words[at];
    const std::uint64_t height = words[at + 1];
    const std::uint64_t area = width * height;
    if (width == 0 || height == 0 || area > words.size() - at - 2) break;
    const bool covers = width >= 32 && height >= 32;
    const bool better = best_area == 0 || (covers && !best_covers) ||
                        (covers == best_covers && (covers ? area < best_area : area > best_area));
    if (better) {
      best = at;
      best_area = area;
      best_covers = covers;
    }
    at += 2 + area;
  }
  if (best_area == 0) return std::nullopt;
  const auto width = static_cast<int>(words[best]);
  const auto height = static_cast<int>(words[best + 1]);
  return argb_to_rgba(std::span(words).subspan(best + 2, best_area), width, height);
}

// WM_CLASS holds the instance and the class name, each ended by a NUL.
std::vector<std::string> window_classes(const Session& session, xcb_window_t window) {
  std::vector<std::string> names;
  const auto property = x11::read_property(session, window, XCB_ATOM_WM_CLASS, 256);
  if (!property) return names;
  for (std::size_t start = 0; start < property->bytes.size();) {
    const auto end = std::min(property->bytes.find('\0', start), property->bytes.size());
    if (end > start) names.push_back(property->bytes.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The data folders in the order the XDG rules search them.
std::vector<fs::path> data_folders() {
  std::vector<fs::path> folders;
  if (const auto home = environment_variable("XDG_DATA_HOME"); home && fs::path(*home).is_absolute()) {
    folders.emplace_back(*home);
  } else if (const auto user = environment_variable("HOME"); user && !user->empty()) {
    folders.push_back(fs::path(*user) / ".local" / "share");
  }
  const auto dirs = environment_variable("XDG_DATA_DIRS");
  const std::string list = dirs && !dirs->empty() ? *dirs : "/usr/local/share:/usr/share";
  for (std::size_t start = 0; start <= list.size();) {
    const auto end = std::min(list.find(':', start), list.size());
    if (const fs::path folder = list.substr(start, end - start); folder.is_absolute()) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

struct DesktopEntry {
  std::string wm_class;
  std::string program;  ///< the file name of Exec's first word
  std::string icon;
};

std::string file_name_of(std::string_view command) {
  std::string first(command.substr(0, command.find(' ')));
  std::erase(first, '"');
  return fs::path(first).filename().string();
}

// The keys of the [Desktop Entry] group; other groups (actions) are skipped.
DesktopEntry read_desktop_entry(const fs::path& file) {
  DesktopEntry entry;
  const auto text = read_file(file, desktop_entry_limit);
  if (!text) return entry;
  bool in_entry = false;
  for (const auto line_view : split(*text, '\n')) {
    const std::string line(line_view);
    if (line.starts_with('[')) in_entry = line.starts_with("[Desktop Entry]");
    if (!in_entry) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const auto key = line.substr(0, equals);
    const auto value = line.substr(equals + 1);
    if (key == "StartupWMClass") entry.wm_class = value;
    if (key == "Exec") entry.program = file_name_of(value);
    if (key == "Icon") entry.icon = value;
  }
  return entry;
}

bool entry_fits(const DesktopEntry& entry, const std::vector<std::string>& classes, std::string_view process) {
  const auto names = [&](std::string_view name) {
    return !name.empty() && (equal_ignoring_ascii_case(name, process) ||
                             std::ranges::any_of(classes, [&](const auto& c) { return equal_ignoring_ascii_case(name, c); }));
  };
  return names(entry.wm_class) || names(entry.program);
}

std::vector<fs::path> desktop_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder / "applications", error)) {
    if (item.path().extension() == ".desktop") files.push_back(item.path());
  }
  std::ranges::sort(files);
  return files;
}

// The Icon= name of the first entry that fits, over the data folders in their order.
std::optional<std::string> desktop_icon_name(const std::vector<fs::path>& folders,
                                             const std::vector<std::string>& classes, std::string_view process) {
  for (const auto& folder : folders) {
    for (const auto& file : desktop_files(folder)) {
      const auto entry = read_desktop_entry(file);
      if (!entry.icon.empty() && entry_fits(entry, classes, process)) return entry.icon;
    }
  }
  return std::nullopt;
}

// The theme's sizes from 32 x 32 upwards, then the smaller ones from the largest down.
constexpr std::string_view theme_sizes[] = {"32x32",   "48x48",   "64x64", "96x96", "128x128",
                                            "256x256", "512x512", "24x24", "22x22", "16x16"};

std::optional<fs::path> icon_file(const std::vector<fs::path>& folders, const std::string& name) {
  std::error_code error;
  if (fs::path(name).is_absolute()) return fs::is_regular_file(name, error) ? std::optional(fs::path(name)) : std::nullopt;
  const std::string file = name.ends_with(".png") ? name : name + ".png";
  for (const auto size : theme_sizes) {
    for (const auto& folder : folders) {
      const auto candidate = folder / "icons" / "hicolor" / size / "apps" / file;
      if (fs::is_regular_file(candidate, error)) return candidate;
    }
  }
  for (const auto& folder : folders) {
    if (const auto candidate = folder / "pixmaps" / file; fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<WindowIcon> front_window_icon(std::string_view image_path) {
  std::vector<std::string> classes;
  {
    const auto guard = x11::lock_session();
    const Session* session = x11::usable_session();
    if (session == nullptr) return std::nullopt;
    const xcb_window_t window = x11::active_window(*session);
    if (window == XCB_WINDOW_NONE) return std::nullopt;
    const auto words = x11::read_numbers(*session, window, session->atoms.wm_icon, most_icon_words);
    if (auto own = icon_nearest_32(words)) return WindowIcon(std::move(*own));
    classes = window_classes(*session, window);
  }
  const auto process = fs::path(image_path).filename().string();
  const auto folders = data_folders();
  const auto name = desktop_icon_name(folders, classes, process);
  if (!name) return std::nullopt;
  if (auto file = icon_file(folders, *name)) return WindowIcon(std::move(*file));
  return std::nullopt;
}

}  // namespace korrimand::platform
