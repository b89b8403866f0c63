#pragma once
// korrimand-virtual-deck as a separate process, for tests: started under the test's own runtime
// folder (XDG_RUNTIME_DIR, see scoped_runtime.h), found through its registry entry, driven through
// `korrimand-virtual-deck ctl`.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/child_process.h"
#include "ports/virtual_ports.h"

namespace korrimand::test {

/// The product ids a virtual deck registers: the sketch, and the bootloader after a 1200-baud touch.
inline constexpr std::uint16_t sketch_product = 0x8036;
inline constexpr std::uint16_t bootloader_product = 0x0036;

/// What `korrimand-virtual-deck ctl NAME ...` printed (standard output, then error) and its exit code.
struct CtlResult {
  int exit_code = -1;
  std::string output;
};

/// Runs `korrimand-virtual-deck ctl NAME words...` and waits for it.
[[nodiscard]] CtlResult deck_ctl(const std::string& name, const std::vector<std::string>& words);

/// The registry entry NAME with that product id (and a device other than `other_than`), once it
/// appears within `limit`.
[[nodiscard]] std::optional<ports::VirtualPortEntry> wait_for_port(
    const std::string& name, std::uint16_t product,
    std::chrono::milliseconds limit = std::chrono::milliseconds(5000), const std::string& other_than = "");

/// Starts a virtual deck called NAME on the card folder, with more options; its output is appended
/// to `output_file`. Returns once its sketch port is registered.
[[nodiscard]] Result<std::unique_ptr<platform::ChildProcess>> start_virtual_deck(
    const std::string& name, const std::filesystem::path& card, const std::vector<std::string>& options,
    const std::filesystem::path& output_file);

/// A whole file as text; empty when it cannot be read.
[[nodiscard]] std::string read_text(const std::filesystem::path& path);

}  // namespace korrimand::test
