#include "app/entry.h"

int main(int argc, char** argv) {
  // POSIX hands the arguments over already split; the Win32 entry splits its command line itself.
  return korrimand::run_program(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
