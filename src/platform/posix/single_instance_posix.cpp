/*
 * Claims the single daemon slot with an exclusive, non-blocking flock on daemon.lock in the
 * runtime directory. The returned guard owns the open descriptor, and destroying it closes the
 * descriptor and frees the lock. An empty optional means another process holds the lock, and any
 * other failure becomes an error.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/posix/os_error.h"
#include "platform/runtime_dir.h"

namespace korrimand::platform {
namespace {

// The lock goes with the descriptor, so a daemon that dies for any reason frees it.
class LockFileGuard final : public InstanceGuard {
 public:
  explicit LockFileGuard(int fd) : fd_(fd) {}
  ~LockFileGuard() override { ::close(fd_); }
  LockFileGuard(const LockFileGuard&) = delete;
  LockFileGuard& operator=(const LockFileGuard&) = delete;

 private:
  int fd_;
};

}  // namespace

Result<std::optional<std::unique_ptr<InstanceGuard>>> claim_single_instance() {
  auto folder = runtime_dir();
  if (!folder) return std::unexpected(folder.error());
  const auto path = *folder / "daemon.lock";
  // O_CLOEXEC keeps a launched child from inheriting the descriptor, and with it the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail_errno("opening {}", path.string());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved first because close may overwrite it.
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return std::optional<std::unique_ptr<InstanceGuard>>();
    return fail(wrap(os_error(code), fmt::format("locking {}", path.string())));
  }
  return std::optional<std::unique_ptr<InstanceGuard>>(std::make_unique<LockFileGuard>(fd));
}

}  // namespace korrimand::platform
