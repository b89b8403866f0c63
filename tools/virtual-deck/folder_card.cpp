/*
 * Maps card paths onto files under root_. A write runs begin_write, then any number of append
 * calls, then commit (which renames the .part file onto its target) or abort (which deletes the
 * .part file). list walks the whole tree, skips .part files and reads each file in full to get its
 * CRC-32.
 */
#include "folder_card.h"

#include <algorithm>
#include <iterator>

#include "link/crc.h"

namespace korrimand::vdeck {

FolderCard::FolderCard(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path FolderCard::host_path(std::string_view card_path) const {
  // The first character, the card path's leading '/', is cut off so the rest joins onto root_.
  return root_ / std::filesystem::path(std::string(card_path.substr(1)));
}

bool FolderCard::begin_write(std::string_view path) {
  // Any write still open is abandoned first, and its .part file deleted, so only one write is ever
  // open.
  abort();
  target_ = host_path(path);
  part_ = target_;
  part_ += ".part";
  std::error_code error;
  std::filesystem::create_directories(target_.parent_path(), error);
  if (error) return false;
  // trunc makes a .part file left from an earlier run start empty again.
  writing_.open(part_, std::ios::binary | std::ios::trunc);
  return writing_.is_open();
}

bool FolderCard::append(std::span<const std::uint8_t> bytes) {
  if (!writing_.is_open()) return false;
  writing_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return writing_.good();
}

bool FolderCard::commit() {
  if (!writing_.is_open()) return false;
  writing_.close();
  // If closing fails, the .part file stays and the target is not touched.
  if (writing_.fail()) return false;
  std::error_code error;
  std::filesystem::rename(part_, target_, error);
  return !error;
}

void FolderCard::abort() {
  if (!writing_.is_open()) return;
  writing_.close();
  std::error_code ignored;
  std::filesystem::remove(part_, ignored);
}

bool FolderCard::remove(std::string_view path) {
  std::error_code error;
  // A file that does not exist also gives false, because std::filesystem::remove then returns
  // false.
  return std::filesystem::remove(host_path(path), error) && !error;
}

std::optional<std::uint32_t> FolderCard::size(std::string_view path) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(host_path(path), error);
  if (error) return std::nullopt;
  return static_cast<std::uint32_t>(bytes);
}

std::optional<std::size_t> FolderCard::read(std::string_view path, std::uint32_t offset, std::span<std::uint8_t> into) {
  std::ifstream file(host_path(path), std::ios::binary);
  if (!file) return std::nullopt;
  file.seekg(offset);
  // Only a file that cannot be opened gives nullopt; a seek the stream rejects gives zero bytes.
  if (!file) return std::size_t{0};
  file.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
  // Near the end of the file this can be fewer than into.size() bytes.
  return static_cast<std::size_t>(file.gcount());
}

std::vector<CardFile> FolderCard::list() const {
  std::vector<CardFile> files;
  std::error_code error;
  // The first error ends the walk silently, returning the files found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file() || it->path().extension() == ".part") continue;
    std::ifstream file(it->path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The card path is rebuilt with '/' separators and a leading '/'.
    files.push_back({"/" + std::filesystem::relative(it->path(), root_).generic_string(),
                     static_cast<std::uint32_t>(bytes.size()), link::crc32(bytes)});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return files;
}

}  // namespace korrimand::vdeck
