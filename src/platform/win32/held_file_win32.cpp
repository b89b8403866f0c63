#include "platform/held_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "base/utf8_path.h"
#include "platform/temporary_names.h"
#include "platform/win32/handle_writes.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The hold locks one byte far past any content, since a locked range cannot be read through
// another handle. Under Wine the lock is a Unix fcntl lock on the same byte, which is how
// scripts/wine-virtual-deck holds the entries it writes.
constexpr DWORD hold_offset_high = 0x40000000;

// Closes the handle when the scope ends, unless it was let go.
struct Handle {
  HANDLE value = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE opened) : value(opened) {}
  Handle(Handle&& other) noexcept : value(other.release()) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(value);
  }
  [[nodiscard]] bool valid() const { return value != nullptr && value != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(value, INVALID_HANDLE_VALUE); }
};

// The handle whose lock is the hold: the system ends the lock when the handle closes, also when
// the process is ended.
class HandleHold final : public FileHold {
 public:
  explicit HandleHold(HANDLE file) : file_(file) {}
  ~HandleHold() override { CloseHandle(file_); }
  HandleHold(const HandleHold&) = delete;
  HandleHold& operator=(const HandleHold&) = delete;

 private:
  HANDLE file_;
};

OVERLAPPED hold_range() {
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = hold_offset_high;
  return at;
}

bool lock_hold_byte(HANDLE file, DWORD flags) {
  OVERLAPPED at = hold_range();
  return LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// True when a living writer holds the lock; a free lock is taken (and kept while the handle is open).
Result<bool> held_by_writer(HANDLE file, DWORD flags) {
  if (lock_hold_byte(file, flags)) return false;
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return true;
  return std::unexpected(windows_error(code));
}

// Opens the file itself, never what a link points at: a regular file on a disk or nothing.
Result<Handle> open_existing(const std::filesystem::path& path, DWORD access) {
  Handle file(CreateFileW(path.c_str(), access, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                          nullptr));
  if (!file.valid()) return std::unexpected(windows_error(GetLastError()));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.value, &information)) return std::unexpected(windows_error(GetLastError()));
  const DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (GetFileType(file.value) != FILE_TYPE_DISK || (information.dwFileAttributes & not_plain) != 0) {
    return fail("not a regular file");
  }
  return file;
}

}  // namespace

Result<std::unique_ptr<FileHold>> write_held_file(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const auto temporary =
      path.parent_path() / path_from_utf8(temporary_name(utf8_of(path.filename()), GetCurrentProcessId(), counter++));
  // Shared for deleting too, so the file can be renamed into place while this handle stays open.
  Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, share_all, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
  if (!file.valid()) return std::unexpected(windows_error(GetLastError()));
  Status written = lock_hold_byte(file.value, LOCKFILE_EXCLUSIVE_LOCK) ? Status{}
                                                                        : std::unexpected(windows_error(GetLastError()));
  if (written) written = write_all(file.value, bytes);
  if (written && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    written = std::unexpected(windows_error(GetLastError()));
  }
  if (!written) {
    CloseHandle(file.release());
    DeleteFileW(temporary.c_str());
    return std::unexpected(written.error());
  }
  return std::make_unique<HandleHold>(file.release());
}

Result<HeldFileContent> read_held_file(const std::filesystem::path& path, std::size_t limit) {
  auto file = open_existing(path, GENERIC_READ);
  if (!file) return std::unexpected(file.error());
  auto held = held_by_writer(file->value, 0);
  if (!held) return std::unexpected(held.error());
  HeldFileContent content{std::string(limit + 1, '\0'), *held};
  std::size_t filled = 0;
  while (filled < content.text.size()) {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(content.text.size() - filled, 1u << 20));
    if (!ReadFile(file->value, content.text.data() + filled, wanted, &got, nullptr)) {
      return std::unexpected(windows_error(GetLastError()));
    }
    if (got == 0) break;
    filled += got;
  }
  if (filled > limit) return fail("larger than {} bytes", limit);
  content.text.resize(filled);
  return content;
}

Result<bool> remove_unheld_file(const std::filesystem::path& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
  }
  auto file = open_existing(path, GENERIC_READ | DELETE);
  if (!file) return std::unexpected(file.error());
  auto held = held_by_writer(file->value, LOCKFILE_EXCLUSIVE_LOCK);
  if (!held) return std::unexpected(held.error());
  if (*held) return false;
  // Deleting through the handle takes exactly the file that was found free, whatever the name
  // points at by now.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(file->value, FileDispositionInfo, &disposition, sizeof disposition)) {
    return std::unexpected(windows_error(GetLastError()));
  }
  return true;
}

}  // namespace korrimand::platform
