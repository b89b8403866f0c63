#include "platform/process.h"

#include "platform/win32/wide_text.h"

namespace korrimand::platform {

Status show_text_file(const std::filesystem::path& file) {
  // The path's own UTF-16 to UTF-8: path::string() would go through the ANSI code page.
  const std::string argv[] = {"notepad.exe", to_utf8(file.native())};
  return start_detached(argv);
}

}  // namespace korrimand::platform
