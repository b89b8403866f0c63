/*
 * Starts a private Xvfb on a display number derived from the process id, then waits up to five
 * seconds (100 tries of 50 ms) for its socket to appear.
 */
#include "support/virtual_display_posix.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace korrimand::test {

VirtualDisplay::VirtualDisplay() {
  // Example: pid 12345 gives 500 + 345 = 845; numbers whose socket already exists are skipped
  // upward.
  int number = 500 + static_cast<int>(getpid() % 400);
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  name_ = ":" + std::to_string(number);
  server_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", name_, "-nolisten", "tcp", "-noreset"});
  const auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
  for (int tries = 0; tries < 100 && !std::filesystem::exists(socket); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  started_ = std::filesystem::exists(socket);
}

}  // namespace korrimand::test
