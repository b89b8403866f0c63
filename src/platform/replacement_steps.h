#pragma once
// The steps each backend gives `replace_file`; the order they run in, the fault points between them
// and the clean-up after a failure are written once, in replace_file.cpp.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/error.h"

namespace korrimand::platform {

/// Where a replacement writes: the path itself, or the regular file a link leads to (a dangling link
/// and a missing file are the path itself). A device, a pipe or a folder is refused. The error is the
/// reason alone.
[[nodiscard]] Result<std::filesystem::path> replacement_target(const std::filesystem::path& path);

/// A file made for writing; dropping it closes the file and leaves it on the disk.
class NewFile {
 public:
  virtual ~NewFile() = default;
  /// Writes every byte after those already written.
  [[nodiscard]] virtual Status write(std::string_view bytes) = 0;
  /// Returns once what was written is on the disk.
  [[nodiscard]] virtual Status flush_to_disk() = 0;
  /// Closes the file now; a close that fails may have lost bytes.
  [[nodiscard]] virtual Status close() = 0;
};

/// Creates `path` for writing, failing when something already has that name. The error is the
/// reason alone.
[[nodiscard]] Result<std::unique_ptr<NewFile>> create_new_file(const std::filesystem::path& path);

/// Renames `from` over `to` in one step, and returns once the new name is on the disk (the folder
/// flushed on Linux, a write-through move on Windows). The error is the reason alone.
[[nodiscard]] Status rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

/// Removes a file, if it can; a file that stays is only clutter.
void remove_file(const std::filesystem::path& path);

/// This process's id, as the temporary files' names carry it.
[[nodiscard]] std::uint64_t current_process_id();

/// Whether the process with that id has ended (an id no process has counts as ended).
[[nodiscard]] bool process_gone(std::uint64_t id);

}  // namespace korrimand::platform
