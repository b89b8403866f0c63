/*
 * Finds and makes the per-user folder for runtime files, under $XDG_RUNTIME_DIR/korrimand or else
 * /tmp/korrimand-<uid>, and accepts it only as a directory owned by this user with no group or
 * other permissions.
 */
#include "platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/os_error.h"
#include "platform/system.h"

namespace korrimand::platform {
namespace {

Status make_private_folder(const std::filesystem::path& folder) {
  // EEXIST is accepted so that an existing folder is checked instead of failing.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail_errno("creating {}", folder.string());
  struct stat info{};
  // lstat does not follow a symbolic link, so a link at this path fails the S_ISDIR test.
  if (lstat(folder.c_str(), &info) != 0) return fail_errno("checking {}", folder.string());
  if (!S_ISDIR(info.st_mode)) return fail("{} is not a folder", folder.string());
  // Another account could otherwise plant a socket or a port entry where this user looks for them.
  if (info.st_uid != getuid()) return fail("{} belongs to another user", folder.string());
  // Group and other bits are removed: 0755 becomes 0700.
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return fail_errno("protecting {}", folder.string());
  return {};
}

}  // namespace

Result<std::filesystem::path> runtime_dir() {
  const auto base = environment_variable("XDG_RUNTIME_DIR");
  const std::filesystem::path folder = base ? std::filesystem::path(*base) / "korrimand"
                                            : std::filesystem::path(fmt::format("/tmp/korrimand-{}", getuid()));
  if (auto made = make_private_folder(folder); !made) return std::unexpected(made.error());
  return folder;
}

}  // namespace korrimand::platform
