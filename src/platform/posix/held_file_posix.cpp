#include "platform/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "platform/posix/descriptor.h"
#include "platform/posix/os_error.h"
#include "platform/temporary_names.h"

namespace korrimand::platform {
namespace {

// The descriptor whose flock is the hold: the kernel lets it go when the last copy closes, so it
// ends with the process however the process ends.
class DescriptorHold final : public FileHold {
 public:
  explicit DescriptorHold(Descriptor held) : held_(std::move(held)) {}

 private:
  Descriptor held_;
};

// Opens the file itself, never what a link points at, and never waits for a writer (a FIFO).
Result<Descriptor> open_existing(const std::filesystem::path& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (file.fd < 0) return std::unexpected(os_error(errno));
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) return std::unexpected(os_error(errno));
  if (!S_ISREG(status.st_mode)) return fail("not a regular file");
  return file;
}

// True when a living writer holds the lock; a free lock is taken (and kept while `fd` is open).
Result<bool> held_by_writer(int fd, int lock) {
  while (::flock(fd, lock | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return true;
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
  return false;
}

}  // namespace

Result<std::unique_ptr<FileHold>> write_held_file(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const auto temporary =
      path.parent_path() / temporary_name(path.filename().string(), static_cast<std::uint64_t>(::getpid()), counter++);
  Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (file.fd < 0) return std::unexpected(os_error(errno));
  Status written = ::flock(file.fd, LOCK_EX | LOCK_NB) == 0 ? Status{} : std::unexpected(os_error(errno));
  if (written) written = write_all(file.fd, bytes);
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) written = std::unexpected(os_error(errno));
  if (!written) {
    ::unlink(temporary.c_str());
    return std::unexpected(written.error());
  }
  return std::make_unique<DescriptorHold>(std::move(file));
}

Result<HeldFileContent> read_held_file(const std::filesystem::path& path, std::size_t limit) {
  auto file = open_existing(path);
  if (!file) return std::unexpected(file.error());
  auto held = held_by_writer(file->fd, LOCK_SH);
  if (!held) return std::unexpected(held.error());
  HeldFileContent content{std::string(limit + 1, '\0'), *held};
  std::size_t filled = 0;
  while (filled < content.text.size()) {
    const ssize_t got = ::read(file->fd, content.text.data() + filled, content.text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(os_error(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > limit) return fail("larger than {} bytes", limit);
  content.text.resize(filled);
  return content;
}

Result<bool> remove_unheld_file(const std::filesystem::path& path) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) {
    if (errno == ENOENT) return true;
    return std::unexpected(os_error(errno));
  }
  auto file = open_existing(path);
  if (!file) return std::unexpected(file.error());
  auto held = held_by_writer(file->fd, LOCK_EX);
  if (!held) return std::unexpected(held.error());
  if (*held) return false;
  // A writer may have renamed a new held file over the name since it was opened: only the file
  // that was found free goes.
  struct stat opened {};
  if (::fstat(file->fd, &opened) != 0) return std::unexpected(os_error(errno));
  if (::lstat(path.c_str(), &named) != 0) {
    if (errno == ENOENT) return true;
    return std::unexpected(os_error(errno));
  }
  if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) return false;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(os_error(errno));
  return true;
}

}  // namespace korrimand::platform
