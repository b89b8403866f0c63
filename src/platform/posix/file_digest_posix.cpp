/*
 * Computes a file's SHA-256 with libcrypto's EVP interface, reading the file in 8192-byte blocks.
 * Each failure carries the step it happened in (open, read or hash) and an error. The descriptor
 * and the digest context are released by their owners on every return path.
 */
#include "platform/file_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <memory>

#include "platform/posix/os_error.h"

namespace korrimand::platform {
namespace {

constexpr std::size_t digest_block = 8192;

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct DigestFile {
  int descriptor = -1;
  ~DigestFile() {
    if (descriptor >= 0) ::close(descriptor);
  }
};

std::unexpected<DigestFailure> digest_failure(DigestStep step, Error reason) {
  return std::unexpected(DigestFailure{step, std::move(reason)});
}

}  // namespace

std::expected<Sha256Digest, DigestFailure> file_sha256(const std::filesystem::path& path) {
  const DigestFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.descriptor < 0) return digest_failure(DigestStep::open, os_error(errno));

  const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return digest_failure(DigestStep::hash, Error{"libcrypto has no SHA-256", nullptr});
  }
  // The loop ends on a zero-byte read, so an empty file gives the digest of no input.
  unsigned char block[digest_block];
  for (;;) {
    const auto got = ::read(file.descriptor, block, sizeof block);
    // A read interrupted by a signal is retried rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return digest_failure(DigestStep::read, os_error(errno));
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), block, static_cast<std::size_t>(got)) != 1) {
      return digest_failure(DigestStep::hash, Error{"libcrypto could not hash the file", nullptr});
    }
  }
  Sha256Digest digest{};
  unsigned int length = 0;
  // The length check makes sure the digest filled every byte of the fixed-size result.
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
    return digest_failure(DigestStep::hash, Error{"libcrypto could not finish the digest", nullptr});
  }
  return digest;
}

}  // namespace korrimand::platform
