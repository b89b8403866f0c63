#pragma once
// Files that stand for a living process: the writer holds a lock on the file for as long as it
// runs, the system lets the lock go when the writer ends however it ends (a kill included), and a
// reader tells a held file from one left behind without ever waiting. Unlike a process id, a lock
// cannot be mistaken for an unrelated process that got the same id later.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace korrimand::platform {

/// The writer's hold on its file; the lock ends when this is dropped (the file stays).
class FileHold {
 public:
  virtual ~FileHold() = default;
};

/// Writes `bytes` to a new file beside `path`, takes the hold and renames the file into place, so a
/// reader never sees the file without its hold. The error is the reason alone; callers name the file.
[[nodiscard]] Result<std::unique_ptr<FileHold>> write_held_file(const std::filesystem::path& path, std::string_view bytes);

/// What a reader found: the file's text, and whether a living writer holds it.
struct HeldFileContent {
  std::string text;
  bool held = false;
};

/// Reads a held file without blocking on anything: only a regular file (a link is not followed) of
/// at most `limit` bytes. The error is the reason alone.
[[nodiscard]] Result<HeldFileContent> read_held_file(const std::filesystem::path& path, std::size_t limit);

/// Removes the file when no living writer holds it, tested on the file that is removed. False when
/// it is held (and stays).
[[nodiscard]] Result<bool> remove_unheld_file(const std::filesystem::path& path);

}  // namespace korrimand::platform
