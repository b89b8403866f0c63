#include "platform/console.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process.h"

namespace korrimand::platform {

bool attach_console() {
  // A program started from a desktop menu usually has /dev/null as its standard output: that is no
  // console, and errors must then reach the user another way.
  struct stat info{};
  if (fstat(STDOUT_FILENO, &info) != 0) return false;
  if (S_ISCHR(info.st_mode) && isatty(STDOUT_FILENO) == 0) return false;
  return true;
}

void write_console(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void show_error_message(std::string_view title, std::string_view text) {
  const std::string argv[] = {"notify-send", "--app-name=Korrimand", "--icon=dialog-error",
                              "--urgency=critical", std::string(title), std::string(text)};
  (void)start_detached(argv);
}

// Linux has no per-process identity: a window's WM_CLASS and the desktop entry's StartupWMClass
// group it, and those belong to the windows and the installed desktop file.
void set_taskbar_identity(std::string_view) {}

}  // namespace korrimand::platform
