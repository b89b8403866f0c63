#pragma once
// The virtual deck's card: a folder whose tree mirrors the card's ("/DECK/CONFIG.BIN" is
// <folder>/DECK/CONFIG.BIN). A file being written lives beside its target as "<name>.part" until
// its CLOSE checks out, so a failed transfer never leaves half a file under the real name.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vdeck/card.h"
#include "vdeck/state_json.h"

namespace korrimand::vdeck {

class FolderCard final : public Card {
 public:
  explicit FolderCard(std::filesystem::path root);

  bool begin_write(std::string_view path) override;
  bool append(std::span<const std::uint8_t> bytes) override;
  bool commit() override;
  void abort() override;
  bool remove(std::string_view path) override;
  std::optional<std::uint32_t> size(std::string_view path) override;
  std::optional<std::size_t> read(std::string_view path, std::uint32_t offset, std::span<std::uint8_t> into) override;

  /// Every file on the card in path order, with its size and CRC-32.
  [[nodiscard]] std::vector<CardFile> list() const;
  [[nodiscard]] const std::filesystem::path& root() const { return root_; }

 private:
  [[nodiscard]] std::filesystem::path host_path(std::string_view card_path) const;

  std::filesystem::path root_;
  std::filesystem::path target_;
  std::filesystem::path part_;
  std::ofstream writing_;
};

}  // namespace korrimand::vdeck
