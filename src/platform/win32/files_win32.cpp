#include "platform/files.h"

#include <windows.h>

#include <aclapi.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8_path.h"
#include "platform/temporary_names.h"
#include "platform/win32/wide_text.h"
#include "platform/write_faults.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

// Closes the handle when the scope ends.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  [[nodiscard]] bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE get() const { return handle_; }
  // Closes now, reporting whether that worked.
  bool close() {
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = nullptr;
    return closed;
  }

 private:
  HANDLE handle_;
};

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  return path.parent_path() / path_from_utf8(temporary_name(utf8_of(path.filename()), GetCurrentProcessId(), counter++));
}

bool process_gone(std::uint64_t id) {
  const OwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
  if (!process.valid()) return GetLastError() == ERROR_INVALID_PARAMETER;  // no process has that id
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

bool missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The final path of an open file without the "\\?\" that GetFinalPathNameByHandleW puts before it.
Result<std::filesystem::path> final_path(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return std::unexpected(windows_error(GetLastError()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);
  }
  if (path.starts_with(LR"(\\?\UNC\)")) return std::filesystem::path(L"\\\\" + path.substr(8));
  if (path.starts_with(LR"(\\?\)")) return std::filesystem::path(path.substr(4));
  return std::filesystem::path(path);
}

// Where the new content goes: the path itself, or the regular file a link leads to. A device (a
// console, a COM port, NUL), a pipe or a folder is never replaced by a file.
Result<std::filesystem::path> replacement_target(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && missing(GetLastError())) return path;
  // Opening for no access at all looks at what the name stands for, following links, without
  // disturbing a device; backup semantics lets a folder open too.
  OwnedHandle file(
      CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    const DWORD code = GetLastError();
    // A link whose target is gone is replaced like a missing file.
    if (missing(code) && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return path;
    }
    return std::unexpected(windows_error(code));
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return fail("not a regular file; refusing to replace it");
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return std::unexpected(windows_error(GetLastError()));
  // What Windows itself answers when a file is to be written where a folder is.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::unexpected(windows_error(ERROR_ACCESS_DENIED));
  }
  const bool link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (link) return final_path(file.get());
  return path;
}

Status write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) return std::unexpected(windows_error(GetLastError()));
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  OwnedHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(windows_error(GetLastError()));
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE) break;  // a pipe's writer closed: that is its end
      return std::unexpected(windows_error(code));
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  return content;
}

Status replace_file(const std::filesystem::path& requested, std::string_view bytes) {
  const auto target = replacement_target(requested);
  if (!target) return std::unexpected(target.error());
  const std::filesystem::path& path = *target;
  const auto temporary = temporary_sibling(path);
  OwnedHandle file(
      CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(windows_error(GetLastError()));
  write_fault_point(WriteStep::created, path);
  const auto half = bytes.size() / 2;
  Status written = write_all(file.get(), bytes.substr(0, half));
  if (written) write_fault_point(WriteStep::half_written, path);
  if (written) written = write_all(file.get(), bytes.substr(half));
  if (written) write_fault_point(WriteStep::written, path);
  // The bytes reach the disk before the name points at them, so a crash leaves the old file or the new.
  if (written && !FlushFileBuffers(file.get())) written = std::unexpected(windows_error(GetLastError()));
  if (written) write_fault_point(WriteStep::flushed, path);
  if (!file.close() && written) written = std::unexpected(windows_error(GetLastError()));
  if (written && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    written = std::unexpected(windows_error(GetLastError()));
  }
  if (!written) {
    DeleteFileW(temporary.c_str());
    return written;
  }
  write_fault_point(WriteStep::renamed, path);
  remove_orphaned_temporaries(path, GetCurrentProcessId(), process_gone);
  return written;
}

Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return std::unexpected(windows_error(GetLastError()));
  return {};
}

std::FILE* open_for_append(const std::filesystem::path& path) { return _wfopen(path.c_str(), L"ab"); }

Status keep_private(const std::filesystem::path& path) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return fail_last_error("reading the user");
  const OwnedHandle token_owner(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
    return fail_last_error("reading the user");
  }
  EXPLICIT_ACCESSW access{};
  access.grfAccessPermissions = FILE_ALL_ACCESS;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_USER;
  access.Trustee.ptstrName = static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
  PACL list = nullptr;
  if (const DWORD made = SetEntriesInAclW(1, &access, nullptr, &list); made != ERROR_SUCCESS) {
    return fail(windows_error(made));
  }
  std::wstring name = path.wstring();
  // A protected list does not take the folder's entries, which would let others in again.
  const DWORD set = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, list, nullptr);
  LocalFree(list);
  if (set != ERROR_SUCCESS) return fail(windows_error(set));
  return {};
}

}  // namespace korrimand::platform
