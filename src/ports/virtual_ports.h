#pragma once
// The registry of virtual serial ports, through which a running virtual deck is found exactly like
// a board. Portable: `list_ports` merges it into the OS's list, the virtual deck writes it (on Linux)
// or scripts/wine-virtual-deck does (for the Windows build under Wine). The folder is "ports" in the
// runtime folder ($XDG_RUNTIME_DIR/korrimand/ports, or /tmp/korrimand-<uid>/ports; on Windows
// %LOCALAPPDATA%\Korrimand\ports), mode 0700. Each port is one file "<name>.port" holding one line:
//
//   <device> <vendor id> <product id>        e.g. "/dev/pts/7 2341 8036", on Windows "COM9 2341 8036"
//
// separated by single spaces, the ids as four lower-case hex digits. The deck that writes an entry
// holds it (`platform::write_held_file`) for as long as it runs: an entry nobody holds was left by a
// deck that died, and its device may by now be an unrelated terminal, so it is removed unread. A held
// file whose device does not exist (`platform::serial_device_exists`) is ignored. Other tools rely on
// this format; it is also described in docs/platform.md.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/held_file.h"
#include "platform/serial.h"

namespace korrimand::ports {

/// One registered port.
struct VirtualPortEntry {
  std::string name;    ///< the file's name without ".port"
  std::string device;  ///< the port to open: a pseudo-terminal, or a COM port on Windows
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
};

/// The file's line for an entry, with its newline.
[[nodiscard]] std::string format_port_entry(const VirtualPortEntry& entry);

/// Reads a file's text; `name` is the entry's name. Fails on anything but the one-line format.
[[nodiscard]] Result<VirtualPortEntry> parse_port_entry(std::string_view name, std::string_view text);

/// True for names usable as a file name in the registry: letters, digits, '-', '_' and '.', not
/// starting with '.', at most 64 characters.
[[nodiscard]] bool valid_port_name(std::string_view name);

/// The registry folder, created (mode 0700) when missing.
[[nodiscard]] Result<std::filesystem::path> virtual_ports_dir();

/// Where the registry's readers say what they removed: one line per entry (an empty one: nowhere).
using RegistryReport = std::function<void(std::string_view line)>;

/// The bounds of an entry's file; a larger one is no entry.
inline constexpr std::size_t max_entry_bytes = 4096;

/// The ports of living decks whose device exists, in name order. Entries whose deck is gone are
/// removed and reported; unreadable or malformed files are skipped.
[[nodiscard]] std::vector<VirtualPortEntry> list_virtual_ports(const RegistryReport& report);

/// Writes (or replaces) the entry's file, whole, held by this process until the hold is dropped.
[[nodiscard]] Result<std::unique_ptr<platform::FileHold>> register_virtual_port(const VirtualPortEntry& entry);

/// Removes the entry's file; a missing file is not an error.
[[nodiscard]] Status unregister_virtual_port(std::string_view name);

/// Every serial port the companion may look at: the OS's own ports in its order, then the registered
/// virtual ports in name order, as USB ports with their registered ids (`list_virtual_ports`).
[[nodiscard]] Result<std::vector<platform::SerialPortInfo>> list_ports(const RegistryReport& report);

}  // namespace korrimand::ports
