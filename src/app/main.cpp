#include "app/command_line.h"
#include "app/entry.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  // POSIX hands the arguments over split; Windows gives one line (GetCommandLineW), which the C
  // runtime would split in the ANSI code page, losing what it cannot show: we split it ourselves.
  const std::span<char* const> given(argv, argc > 0 ? static_cast<std::size_t>(argc) : 0);
  return korrimand::run_program(korrimand::program_arguments(korrimand::platform::unsplit_command_line(), given));
}
