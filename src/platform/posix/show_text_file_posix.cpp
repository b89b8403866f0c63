/*
 * Hands the file to xdg-open in a detached process to show it.
 */
#include "platform/process.h"

namespace korrimand::platform {

Status show_text_file(const std::filesystem::path& file) {
  const std::string argv[] = {"xdg-open", file.string()};
  return start_detached(argv);
}

}  // namespace korrimand::platform
