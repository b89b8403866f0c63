/*
 * Keeps the registry of virtual serial ports as one small file per port in an owner-only runtime
 * folder, which every caller reaches through virtual_ports_dir. register_virtual_port writes an
 * entry with format_port_entry and holds it. list_virtual_ports reads each held file back with
 * parse_port_entry and deletes unheld ones. list_ports appends what remains to the OS's own list.
 */
#include "ports/virtual_ports.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "base/utf8_path.h"
#include "platform/runtime_dir.h"

namespace korrimand::ports {
namespace {

constexpr std::string_view port_suffix = ".port";

// Exactly four hex digits, either case: from_chars takes no sign or "0x", and the end check
// refuses trailing text, so "2341" gives 0x2341 while "234" or "23g1" fail; four digits always fit
// in 16 bits.
bool parse_id(std::string_view text, std::uint16_t& id) {
  if (text.size() != 4) return false;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  id = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

std::string format_port_entry(const VirtualPortEntry& entry) {
  return fmt::format("{} {:04x} {:04x}\n", entry.device, entry.vendor_id, entry.product_id);
}

Result<VirtualPortEntry> parse_port_entry(std::string_view name, std::string_view text) {
  // One trailing line feed, then one carriage return before it, are dropped, so a file ending in
  // "\r\n" still reads as one line.
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  const auto shape_error = [&] {
    return fail("{}.port must hold one line \"<device> <vendor id> <product id>\"", name);
  };
  if (text.find('\n') != std::string_view::npos) return shape_error();
  // The ids are the last two fields, so a device path with a space in it still reads.
  const auto second_space = text.rfind(' ');
  if (second_space == std::string_view::npos || second_space == 0) return shape_error();
  // Searching back from just before the last space finds the space before the vendor id:
  // "/dev/pts/7 2341 8036" gives the device "/dev/pts/7", and a space at position 0 would leave no
  // device.
  const auto first_space = text.rfind(' ', second_space - 1);
  if (first_space == std::string_view::npos || first_space == 0) return shape_error();
  VirtualPortEntry entry{std::string(name), std::string(text.substr(0, first_space)), 0, 0};
  if (!parse_id(text.substr(first_space + 1, second_space - first_space - 1), entry.vendor_id) ||
      !parse_id(text.substr(second_space + 1), entry.product_id)) {
    return fail("{}.port: the ids must be four hex digits each", name);
  }
  return entry;
}

bool valid_port_name(std::string_view name) {
  // Only letters, digits, '-', '_' and '.' pass, so a name never holds a path separator, and with
  // no leading dot neither "." nor ".." passes.
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

Result<std::filesystem::path> virtual_ports_dir() {
  auto runtime = platform::runtime_dir();
  if (!runtime) return std::unexpected(runtime.error());
  const auto folder = *runtime / "ports";
  std::error_code error;
  // create_directory returns true only when it made the folder, so only a new folder has its mode
  // narrowed; an existing one keeps its mode, and a failure of either call lands in `error`.
  if (std::filesystem::create_directory(folder, error)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 error);
  }
  if (error) return fail("creating {}: {}", utf8_of(folder), error.message());
  if (!std::filesystem::is_directory(folder, error)) return fail("{} is not a folder", utf8_of(folder));
  return folder;
}

// An entry nobody holds is never opened: its device number may belong to another terminal by now.
void remove_stale_entry(const std::filesystem::path& path, const RegistryReport& report) {
  const auto file = utf8_of(path.filename());
  // Removal happens even when `report` is empty; with a report set, a failure is always reported,
  // a removal only when one took place.
  auto removed = platform::remove_unheld_file(path);
  if (!report) return;
  if (!removed) {
    report(fmt::format("virtual port entry {} was left by a deck that is gone, and removing it failed: {}", file,
                       removed.error()));
  } else if (*removed) {
    report(fmt::format("removed virtual port entry {}: the deck that wrote it is gone", file));
  }
}

std::vector<VirtualPortEntry> list_virtual_ports(const RegistryReport& report) {
  std::vector<VirtualPortEntry> entries;
  auto folder = virtual_ports_dir();
  if (!folder) return entries;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(*folder, error)) {
    const std::string file = utf8_of(item.path().filename());
    // A file named just ".port" has no entry name and is passed over.
    if (!file.ends_with(port_suffix) || file.size() == port_suffix.size()) continue;
    auto content = platform::read_held_file(item.path(), max_entry_bytes);
    // A file read_held_file cannot return is skipped without a report.
    if (!content) continue;
    if (!content->held) {
      remove_stale_entry(item.path(), report);
      continue;
    }
    auto entry = parse_port_entry(file.substr(0, file.size() - port_suffix.size()), content->text);
    if (!entry) continue;
    // A held entry whose device is missing stays on disk and is only left out of this list.
    if (!platform::serial_device_exists(entry->device)) continue;
    entries.push_back(std::move(*entry));
  }
  // Directory order is unspecified, so sorting by name gives a stable order.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

Result<std::unique_ptr<platform::FileHold>> register_virtual_port(const VirtualPortEntry& entry) {
  // The name becomes a file name, so it is checked before any path is built or the folder created.
  if (!valid_port_name(entry.name)) return fail("{} is not a usable port name", entry.name);
  auto folder = virtual_ports_dir();
  if (!folder) return std::unexpected(folder.error());
  const auto path = *folder / path_from_utf8(entry.name + std::string(port_suffix));
  auto hold = platform::write_held_file(path, format_port_entry(entry));
  if (!hold) return fail(wrap(hold.error(), fmt::format("writing {}", utf8_of(path))));
  return hold;
}

Status unregister_virtual_port(std::string_view name) {
  if (!valid_port_name(name)) return fail("{} is not a usable port name", name);
  auto folder = virtual_ports_dir();
  if (!folder) return std::unexpected(folder.error());
  const auto path = *folder / path_from_utf8(std::string(name) + std::string(port_suffix));
  std::error_code error;
  // remove reports no error for a missing file, so unregistering twice succeeds.
  std::filesystem::remove(path, error);
  if (error) return fail("removing {}: {}", utf8_of(path), error.message());
  return {};
}

Result<std::vector<platform::SerialPortInfo>> list_ports(const RegistryReport& report) {
  auto ports = platform::list_serial_ports();
  // An OS listing failure is returned as it is, and the registry is then not read.
  if (!ports) return ports;
  // Virtual ports come after all OS ports, each with its registered vendor and product ids.
  for (const auto& entry : list_virtual_ports(report)) {
    ports->push_back(platform::SerialPortInfo{entry.device, true, entry.vendor_id, entry.product_id, true});
  }
  return ports;
}

}  // namespace korrimand::ports
