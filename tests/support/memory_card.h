/*
 * Keeps a card's files in a public map keyed by path for tests. A write opens with begin_write,
 * gathers bytes with append, and replaces the stored file only on commit, so abort leaves the old
 * content in place. Reads and sizes look only at the map and never see pending bytes.
 */
#pragma once
// An in-memory card for the deck's tests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vdeck/card.h"

namespace korrimand::test {

/// Files in a map; writes go to a pending version until committed.
class MemoryCard final : public vdeck::Card {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;

  // Always succeeds, and drops any bytes left from an earlier write that was not committed.
  bool begin_write(std::string_view path) override {
    pending_path_ = std::string(path);
    pending_.clear();
    writing_ = true;
    return true;
  }
  bool append(std::span<const std::uint8_t> bytes) override {
    if (!writing_) return false;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    return true;
  }
  bool commit() override {
    if (!writing_) return false;
    files[pending_path_] = pending_;
    writing_ = false;
    return true;
  }
  void abort() override { writing_ = false; }
  bool remove(std::string_view path) override { return files.erase(std::string(path)) == 1; }
  std::optional<std::uint32_t> size(std::string_view path) override {
    auto found = files.find(std::string(path));
    if (found == files.end()) return std::nullopt;
    return static_cast<std::uint32_t>(found->second.size());
  }
  std::optional<std::size_t> read(std::string_view path, std::uint32_t offset, std::span<std::uint8_t> into) override {
    auto found = files.find(std::string(path));
    if (found == files.end()) return std::nullopt;
    // Past the end gives zero bytes rather than nothing, which keeps end of file apart from a
    // missing file. For example, a 10-byte file read at offset 4 into a 16-byte buffer copies 6
    // bytes.
    if (offset >= found->second.size()) return std::size_t{0};
    const std::size_t count = std::min(into.size(), found->second.size() - offset);
    std::copy_n(found->second.begin() + offset, count, into.begin());
    return count;
  }

 private:
  std::string pending_path_;
  std::vector<std::uint8_t> pending_;
  bool writing_ = false;
};

}  // namespace korrimand::test
