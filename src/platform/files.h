#pragma once
// Whole-file reads, and writes that never leave half a file behind.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace korrimand::platform {

/// The whole content of a regular file (a link to one is followed) of at most `limit` bytes; the
/// caller picks the bound that fits what the file holds. Nothing else is ever waited on or read: a
/// pipe or a device fails with "not a regular file" before it is opened, a longer file with "larger
/// than {limit} bytes", a folder with the system's words for it. Otherwise the error is the OS
/// reason. Callers name the file.
[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path, std::uint64_t limit);

/// The first `count` bytes of a regular file, or all of a shorter one; refuses what is not a regular
/// file as `read_file` does.
[[nodiscard]] Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t count);

/// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and renames it over
/// `path`, so a reader sees the old content or the new, never a mix. A link to a regular file is
/// followed; anything else that is not a regular file (a device, a pipe, a folder) is refused. The
/// error is the reason alone; callers name the file.
[[nodiscard]] Status replace_file(const std::filesystem::path& path, std::string_view bytes);

/// Renames `from` to `to`, replacing a file already called `to`. The error is the reason alone.
[[nodiscard]] Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

/// Lets the file's owner alone read and write it: mode 0600 on Linux, on Windows an access list of
/// its own (not inherited from the folder) that names the current user alone. On Linux, where a
/// link may lead to a device, anything but a regular file is refused. The error is the reason
/// alone; callers name the file.
[[nodiscard]] Status keep_private(const std::filesystem::path& path);

/// Opens a file for appending bytes, created when missing, as a C stream the caller closes; null
/// when it cannot be opened. (The C library's fopen takes a narrow name, which Windows reads in the
/// ANSI code page: a folder name outside it would not open.)
[[nodiscard]] std::FILE* open_for_append(const std::filesystem::path& path);

}  // namespace korrimand::platform
