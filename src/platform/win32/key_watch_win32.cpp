#include "platform/key_watch.h"

#include <windows.h>

namespace korrimand::platform {
namespace {

// The high bit says the key is down now; the low bit that it went down since the previous call,
// so a press shorter than the watcher's period still counts.
class AsyncKeyWatch final : public LeftControlWatch {
 public:
  bool seen_down() override { return (GetAsyncKeyState(VK_LCONTROL) & 0x8001) != 0; }
};

}  // namespace

Result<std::unique_ptr<LeftControlWatch>> watch_left_control() {
  (void)GetAsyncKeyState(VK_LCONTROL);  // clears the "went down since" bit of an earlier press
  return std::make_unique<AsyncKeyWatch>();
}

}  // namespace korrimand::platform
