#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <utility>

#include "platform/posix/descriptor.h"
#include "platform/posix/os_error.h"
#include "platform/replacement_steps.h"

namespace korrimand::platform {
namespace {

// The rename itself reaches the disk only with its folder: without this a machine that stops soon
// after may come back with the old name or none.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

struct RegularFile {
  Descriptor descriptor;
  std::uint64_t size = 0;
};

Error not_regular() { return Error{"not a regular file", nullptr}; }
Error larger_than(std::uint64_t limit) { return make_error("larger than {} bytes", limit); }

// A regular file open for reading. The name is looked at before it is opened, so a device is never
// opened (opening a serial port resets the board behind it), and the open file again, so nothing
// put in its place meanwhile is read; O_NONBLOCK keeps a pipe that took the name in between from
// holding the open until a writer comes.
Result<RegularFile> open_regular(const std::filesystem::path& path) {
  struct stat entry {};
  if (::stat(path.c_str(), &entry) != 0) return std::unexpected(os_error(errno));
  if (S_ISDIR(entry.st_mode)) return std::unexpected(os_error(EISDIR));  // the system's words, as for a write
  if (!S_ISREG(entry.st_mode)) return std::unexpected(not_regular());
  Descriptor descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (descriptor.fd < 0) return std::unexpected(os_error(errno));
  if (::fstat(descriptor.fd, &entry) != 0) return std::unexpected(os_error(errno));
  if (!S_ISREG(entry.st_mode)) return std::unexpected(not_regular());
  return RegularFile{std::move(descriptor), static_cast<std::uint64_t>(entry.st_size)};
}

Result<std::string> read_at_most(int fd, std::uint64_t most) {
  std::string content;
  char buffer[65536];
  while (content.size() < most) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, most - content.size()));
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path, std::uint64_t limit) {
  auto file = open_regular(path);
  if (!file) return std::unexpected(file.error());
  if (file->size > limit) return std::unexpected(larger_than(limit));
  // One byte past the bound tells a file that grew since it was opened.
  auto content = read_at_most(file->descriptor.fd, limit == UINT64_MAX ? limit : limit + 1);
  if (content && content->size() > limit) return std::unexpected(larger_than(limit));
  return content;
}

Result<std::string> read_file_start(const std::filesystem::path& path, std::size_t count) {
  auto file = open_regular(path);
  if (!file) return std::unexpected(file.error());
  return read_at_most(file->descriptor.fd, count);
}

// A device, a pipe or a folder is never replaced by a file: a root user's `deck export work /dev/full` would
// otherwise turn the device into a regular file.
Result<std::filesystem::path> replacement_target(const std::filesystem::path& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    if (errno == ENOENT) return path;
    return std::unexpected(os_error(errno));
  }
  if (S_ISREG(entry.st_mode)) return path;
  if (S_ISLNK(entry.st_mode)) {
    if (::stat(path.c_str(), &entry) != 0) return path;  // a dangling link is replaced like a missing file
    if (S_ISREG(entry.st_mode)) {
      std::error_code error;
      auto resolved = std::filesystem::canonical(path, error);
      if (error) return fail("{}", error.message());
      return resolved;
    }
  }
  if (S_ISDIR(entry.st_mode)) return std::unexpected(os_error(EISDIR));
  return fail("not a regular file; refusing to replace it");
}

namespace {

// A descriptor made for writing, closed with the object.
class DescriptorFile final : public NewFile {
 public:
  explicit DescriptorFile(Descriptor descriptor) : descriptor_(std::move(descriptor)) {}
  Status write(std::string_view bytes) override { return write_all(descriptor_.fd, bytes); }
  Status flush_to_disk() override {
    if (::fsync(descriptor_.fd) != 0) return std::unexpected(os_error(errno));
    return {};
  }
  Status close() override {
    if (::close(descriptor_.release()) != 0) return std::unexpected(os_error(errno));
    return {};
  }

 private:
  Descriptor descriptor_;
};

}  // namespace

Result<std::unique_ptr<NewFile>> create_new_file(const std::filesystem::path& path) {
  Descriptor descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (descriptor.fd < 0) return std::unexpected(os_error(errno));
  return std::make_unique<DescriptorFile>(std::move(descriptor));
}

Status rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(os_error(errno));
  sync_folder(to.parent_path());
  return {};
}

void remove_file(const std::filesystem::path& path) { ::unlink(path.c_str()); }

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

bool process_gone(std::uint64_t id) { return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH; }

Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(os_error(errno));
  return {};
}

// "e": close-on-exec, so a program an action starts never holds the log open.
std::FILE* open_for_append(const std::filesystem::path& path) { return std::fopen(path.c_str(), "abe"); }

Status keep_private(const std::filesystem::path& path) {
  // A link may lead anywhere: run as root, chmod through a link to /dev/zero would lock every other
  // user out of the device. Only a regular file is made private.
  struct stat entry {};
  if (::stat(path.c_str(), &entry) != 0) return fail(os_error(errno));
  if (!S_ISREG(entry.st_mode)) return fail("not a regular file");
  if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) return fail(os_error(errno));
  return {};
}

}  // namespace korrimand::platform
