#pragma once
// The deck's SD card as the deck's logic sees it. The virtual deck keeps it in a folder
// (tools/virtual-deck/folder_card.h); tests keep it in memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korrimand::vdeck {

/// Card storage. Paths are card paths ("/DECK/CONFIG.BIN") already checked by `valid_card_path`.
/// Used by one thread.
class Card {
 public:
  virtual ~Card() = default;

  /// Starts a new version of the file; the old one stays readable until `commit`.
  [[nodiscard]] virtual bool begin_write(std::string_view path) = 0;
  /// Appends to the version being written.
  [[nodiscard]] virtual bool append(std::span<const std::uint8_t> bytes) = 0;
  /// Replaces the file with the version written.
  [[nodiscard]] virtual bool commit() = 0;
  /// Throws the version being written away.
  virtual void abort() = 0;

  /// Removes a file; false when there was none or it could not be removed.
  [[nodiscard]] virtual bool remove(std::string_view path) = 0;
  /// The file's size, or nothing when it does not exist.
  [[nodiscard]] virtual std::optional<std::uint32_t> size(std::string_view path) = 0;
  /// Reads up to `into.size()` bytes from `offset`; the count read, or nothing when it does not exist.
  [[nodiscard]] virtual std::optional<std::size_t> read(std::string_view path, std::uint32_t offset,
                                                        std::span<std::uint8_t> into) = 0;
};

/// A path the deck accepts: 1-25 bytes, starting with "/", printable ASCII without "\", no empty,
/// "." or ".." component, not ending with "/".
[[nodiscard]] bool valid_card_path(std::string_view path);

}  // namespace korrimand::vdeck
