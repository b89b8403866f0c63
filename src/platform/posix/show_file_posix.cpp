#include "platform/show_file.h"

#include "platform/process.h"

namespace korrimand::platform {

Status show_file_in_folder(const std::filesystem::path& file) {
  // The folder, not the file: xdg-open would hand the file to its program and so run an installer
  // or unpack an archive.
  const std::string argv[] = {"xdg-open", file.parent_path().string()};
  return start_detached(argv);
}

}  // namespace korrimand::platform
