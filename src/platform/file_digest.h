#pragma once
// The SHA-256 digest of a whole file, from the platform's own hash service: libcrypto on Linux,
// CNG (BCrypt) on Windows.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>

#include "base/error.h"

namespace korrimand::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

/// Which step of reading and hashing a file failed: callers word the first two for their user.
enum class DigestStep { open, read, hash };

struct DigestFailure {
  DigestStep step = DigestStep::open;
  Error reason{};  ///< the system's words
};

/// Reads the file from start to end in blocks of 8192 bytes (a read that a signal interrupts is
/// read again) and hashes it.
[[nodiscard]] std::expected<Sha256Digest, DigestFailure> file_sha256(const std::filesystem::path& path);

}  // namespace korrimand::platform
