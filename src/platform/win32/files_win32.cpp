#include "platform/files.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cwctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/replacement_steps.h"
#include "platform/win32/handle_writes.h"
#include "platform/win32/wide_text.h"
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
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle& operator=(OwnedHandle&&) = delete;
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

constexpr DWORD share_with_everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

Error not_regular() { return Error{"not a regular file", nullptr}; }
Error larger_than(std::uint64_t limit) { return make_error("larger than {} bytes", limit); }

// Names that stand for a device or a pipe, told apart without opening them (opening a named pipe
// takes one of its server's instances): anything in the device namespace ("\\.\PIPE\x", "\\.\COM3"),
// "\\?\" before anything but a drive or a share, and the names that mean a device in any folder
// ("NUL", "con.txt", "COM3").
bool names_a_device(const std::filesystem::path& path) {
  const std::wstring text = path.wstring();
  const auto starts = [&](std::wstring_view prefix) {
    return text.size() >= prefix.size() && CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
  };
  if (starts(LR"(\\.\)")) return true;
  if (starts(LR"(\\?\)") && !starts(LR"(\\?\UNC\)") && !(text.size() > 5 && text[5] == L':')) return true;
  std::wstring stem = path.filename().wstring();
  stem = stem.substr(0, stem.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (auto& c : stem) c = static_cast<wchar_t>(towupper(c));
  for (const wchar_t* reserved : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (stem == reserved) return true;
  }
  return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'0' && stem[3] <= L'9';
}

struct RegularFile {
  OwnedHandle handle;
  std::uint64_t size = 0;
};

// A regular file open for reading: never a folder, a device or a pipe, and the open handle is
// checked again, so nothing put in the file's place meanwhile is read.
Result<RegularFile> open_regular(const std::filesystem::path& path) {
  if (names_a_device(path)) return std::unexpected(not_regular());
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(windows_error(GetLastError()));
  // What Windows itself answers when a folder is opened as a file.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::unexpected(windows_error(ERROR_ACCESS_DENIED));
  RegularFile file{OwnedHandle(CreateFileW(path.c_str(), GENERIC_READ, share_with_everyone, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr))};
  if (!file.handle.valid()) return std::unexpected(windows_error(GetLastError()));
  if (GetFileType(file.handle.get()) != FILE_TYPE_DISK) return std::unexpected(not_regular());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.handle.get(), &info)) return std::unexpected(windows_error(GetLastError()));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::unexpected(not_regular());
  file.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return file;
}

Result<std::string> read_at_most(HANDLE file, std::uint64_t most) {
  std::string content;
  char buffer[65536];
  while (content.size() < most) {
    const auto wanted = static_cast<DWORD>(std::min<std::uint64_t>(sizeof buffer, most - content.size()));
    DWORD got = 0;
    if (!ReadFile(file, buffer, wanted, &got, nullptr)) return std::unexpected(windows_error(GetLastError()));
    if (got == 0) break;
    content.append(buffer, got);
  }
  return content;
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path, std::uint64_t limit) {
  auto file = open_regular(path);
  if (!file) return std::unexpected(file.error());
  if (file->size > limit) return std::unexpected(larger_than(limit));
  // One byte past the bound tells a file that grew since it was opened.
  auto content = read_at_most(file->handle.get(), limit == UINT64_MAX ? limit : limit + 1);
  if (content && content->size() > limit) return std::unexpected(larger_than(limit));
  return content;
}

Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t count) {
  auto file = open_regular(path);
  if (!file) return std::unexpected(file.error());
  return read_at_most(file->handle.get(), count);
}

// A device (a console, a COM port, NUL), a pipe or a folder is never replaced by a file.
Result<std::filesystem::path> replacement_target(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && missing(GetLastError())) return path;
  // Opening for no access at all looks at what the name stands for, following links, without
  // disturbing a device; backup semantics lets a folder open too.
  OwnedHandle file(
      CreateFileW(path.c_str(), 0, share_with_everyone, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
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

namespace {

// A handle made for writing, closed with the object.
class HandleFile final : public NewFile {
 public:
  explicit HandleFile(OwnedHandle handle) : handle_(std::move(handle)) {}
  Status write(std::string_view bytes) override { return write_all(handle_.get(), bytes); }
  Status flush_to_disk() override {
    if (!FlushFileBuffers(handle_.get())) return std::unexpected(windows_error(GetLastError()));
    return {};
  }
  Status close() override {
    if (!handle_.close()) return std::unexpected(windows_error(GetLastError()));
    return {};
  }

 private:
  OwnedHandle handle_;
};

}  // namespace

Result<std::unique_ptr<NewFile>> create_new_file(const std::filesystem::path& path) {
  OwnedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(windows_error(GetLastError()));
  return std::make_unique<HandleFile>(std::move(file));
}

Status rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::unexpected(windows_error(GetLastError()));
  }
  return {};
}

void remove_file(const std::filesystem::path& path) { DeleteFileW(path.c_str()); }

std::uint64_t current_process_id() { return GetCurrentProcessId(); }

bool process_gone(std::uint64_t id) {
  const OwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
  if (!process.valid()) return GetLastError() == ERROR_INVALID_PARAMETER;  // no process has that id
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return std::unexpected(windows_error(GetLastError()));
  return {};
}

// "N": not inherited, so a program started with inherited standard handles never holds the log open.
std::FILE* open_for_append(const std::filesystem::path& path) { return _wfopen(path.c_str(), L"abN"); }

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
