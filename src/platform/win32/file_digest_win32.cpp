/*
 * Computes a file's SHA-256 through BCrypt by reading it in 8192-byte blocks and feeding each
 * block to one hash object. Each failure returns a DigestFailure that names the step (open, read
 * or hash) and the reason. Windows errors are worded by windows_error, and BCrypt's NTSTATUS codes
 * by bcrypt_error. FileHandle and HashObjects release their handles on every return path.
 */
#include "platform/file_digest.h"

#include <windows.h>

#include <bcrypt.h>

#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

constexpr DWORD digest_block = 8192;

std::unexpected<DigestFailure> digest_failure(DigestStep step, Error reason) {
  return std::unexpected(DigestFailure{step, std::move(reason)});
}

// BCrypt answers NTSTATUS values, which the system's message table does not word; the number says it.
Error bcrypt_error(const char* call, NTSTATUS status) {
  return Error{fmt::format("{} answered 0x{:08X}", call, static_cast<unsigned long>(status)), nullptr};
}

// The hash is destroyed before its algorithm provider is closed, because the hash was created from
// that provider.
struct HashObjects {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~HashObjects() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

struct FileHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

std::expected<Sha256Digest, DigestFailure> file_sha256(const std::filesystem::path& path) {
  FileHandle file;
  // The file is opened for reading, and others may still read it. Sequential scan suits the one
  // front-to-back pass.
  file.handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file.handle == INVALID_HANDLE_VALUE) return digest_failure(DigestStep::open, windows_error(GetLastError()));

  // The hash object's memory is BCrypt's own (a null buffer), which Windows 7 and later allow.
  HashObjects objects;
  NTSTATUS status = BCryptOpenAlgorithmProvider(&objects.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) return digest_failure(DigestStep::hash, bcrypt_error("BCryptOpenAlgorithmProvider", status));
  status = BCryptCreateHash(objects.algorithm, &objects.hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return digest_failure(DigestStep::hash, bcrypt_error("BCryptCreateHash", status));

  UCHAR block[digest_block];
  for (;;) {
    DWORD got = 0;
    // A failed read ends the digest with the read step and the system's error.
    if (ReadFile(file.handle, block, digest_block, &got, nullptr) == 0) {
      return digest_failure(DigestStep::read, windows_error(GetLastError()));
    }
    // Zero bytes from a successful synchronous read means end of file. An empty file therefore
    // skips the loop and gets the digest of no data.
    if (got == 0) break;
    status = BCryptHashData(objects.hash, block, got, 0);
    if (!BCRYPT_SUCCESS(status)) return digest_failure(DigestStep::hash, bcrypt_error("BCryptHashData", status));
  }
  Sha256Digest digest{};
  // The digest's own size is passed as the output length.
  status = BCryptFinishHash(objects.hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (!BCRYPT_SUCCESS(status)) return digest_failure(DigestStep::hash, bcrypt_error("BCryptFinishHash", status));
  return digest;
}

}  // namespace korrimand::platform
