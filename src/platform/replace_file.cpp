#include <atomic>
#include <cstdint>

#include "base/utf8_path.h"
#include "platform/files.h"
#include "platform/replacement_steps.h"
#include "platform/temporary_names.h"
#include "platform/write_faults.h"

namespace korrimand::platform {
namespace {

std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  return path.parent_path() / path_from_utf8(temporary_name(utf8_of(path.filename()), current_process_id(), counter++));
}

// The temporary's content, flushed and closed, with the fault points between the steps.
Status write_temporary(NewFile& file, std::string_view bytes, const std::filesystem::path& target) {
  const auto half = bytes.size() / 2;
  Status written = file.write(bytes.substr(0, half));
  if (written) write_fault_point(WriteStep::half_written, target);
  if (written) written = file.write(bytes.substr(half));
  if (written) write_fault_point(WriteStep::written, target);
  // The bytes reach the disk before the name points at them, so a crash leaves the old file or the new.
  if (written) written = file.flush_to_disk();
  if (written) write_fault_point(WriteStep::flushed, target);
  const Status closed = file.close();
  if (written && !closed) return closed;
  return written;
}

}  // namespace

Status replace_file(const std::filesystem::path& requested, std::string_view bytes) {
  const auto target = replacement_target(requested);
  if (!target) return std::unexpected(target.error());
  const std::filesystem::path& path = *target;
  const auto temporary = temporary_sibling(path);
  auto file = create_new_file(temporary);
  if (!file) return std::unexpected(file.error());
  write_fault_point(WriteStep::created, path);
  Status written = write_temporary(**file, bytes, path);
  if (written) written = rename_durably(temporary, path);
  if (!written) {
    remove_file(temporary);
    return written;
  }
  write_fault_point(WriteStep::renamed, path);
  remove_orphaned_temporaries(path, current_process_id(), process_gone);
  return written;
}

}  // namespace korrimand::platform
