#include "platform/autostart.h"

// Log-in start on a Linux desktop: the XDG autostart entry korrimand.desktop, which the session
// starts at log-in. The entry is ours alone and is written whole each time.

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/system.h"

namespace korrimand::platform {
namespace {

constexpr std::uint64_t desktop_entry_limit = 64 * 1024;

Result<std::filesystem::path> autostart_entry_path() {
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (auto config = environment_variable("XDG_CONFIG_HOME"); config && std::filesystem::path(*config).is_absolute()) {
    return std::filesystem::path(*config) / "autostart" / "korrimand.desktop";
  }
  if (auto home = environment_variable("HOME")) return std::filesystem::path(*home) / ".config" / "autostart" / "korrimand.desktop";
  return fail("neither XDG_CONFIG_HOME nor HOME is set");
}

// An Exec value is a string value first: "\" escapes and "%" starts a field code, so both are
// written twice; the quoting of the command's words is the command's own.
std::string desktop_exec_value(std::string_view command) {
  std::string value;
  for (const char c : command) {
    if (c == '\\' || c == '%') value += c;
    value += c;
  }
  return value;
}

std::string command_of_desktop_exec(std::string_view value) {
  std::string command;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const bool doubled = (value[i] == '\\' || value[i] == '%') && i + 1 < value.size() && value[i + 1] == value[i];
    command += value[i];
    if (doubled) ++i;
  }
  return command;
}

// The Exec key of the [Desktop Entry] group.
std::optional<std::string> exec_of_desktop_entry(std::string_view text) {
  bool in_entry = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('[')) {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    while (key.ends_with(' ')) key.remove_suffix(1);
    if (key != "Exec") continue;
    std::string_view value = line.substr(equals + 1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    return command_of_desktop_exec(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_autostart() {
  auto path = autostart_entry_path();
  if (!path) return std::nullopt;
  auto text = read_file(*path, desktop_entry_limit);
  if (!text) return std::nullopt;
  return exec_of_desktop_entry(*text);
}

Status write_autostart(std::string_view command) {
  for (const char c : command) {
    // A line break would end the Exec line and start another key.
    if (static_cast<unsigned char>(c) < 0x20) return fail("the log-in command holds a control character");
  }
  auto path = autostart_entry_path();
  if (!path) return context(Status(std::unexpected(path.error())), "writing the log-in entry");
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  if (error) return fail("creating {}: {}", path->parent_path().string(), error.message());
  const auto entry = fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Korrimand\n"
      "Exec={}\n"
      "X-GNOME-Autostart-enabled=true\n",
      desktop_exec_value(command));
  return context(replace_file(*path, entry), "writing {}", path->string());
}

Status remove_autostart() {
  auto path = autostart_entry_path();
  if (!path) return context(Status(std::unexpected(path.error())), "removing the log-in entry");
  std::error_code error;
  std::filesystem::remove(*path, error);
  if (error) return fail("removing {}: {}", path->string(), error.message());
  return {};
}

}  // namespace korrimand::platform
