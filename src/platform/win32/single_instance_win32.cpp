#include "platform/single_instance.h"

// One daemon per log-on: the named mutex "Local\KorrimandDaemon", created owned. The name lives in
// the session's namespace, so other users' daemons do not count, and the system frees it with the
// last handle, whatever way the daemon ends.

#include <windows.h>

#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

constexpr const wchar_t* mutex_name = L"Local\\KorrimandDaemon";

class MutexGuard final : public InstanceGuard {
 public:
  explicit MutexGuard(HANDLE mutex) : mutex_(mutex) {}
  ~MutexGuard() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  HANDLE mutex_;
};

}  // namespace

Result<std::optional<std::unique_ptr<InstanceGuard>>> claim_single_instance() {
  const HANDLE mutex = CreateMutexW(nullptr, TRUE, mutex_name);
  if (mutex == nullptr) return fail_last_error("creating the mutex Local\\KorrimandDaemon");
  // An existing mutex is opened, not owned: this handle only tells us another daemon holds it.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return std::optional<std::unique_ptr<InstanceGuard>>();
  }
  return std::optional<std::unique_ptr<InstanceGuard>>(std::make_unique<MutexGuard>(mutex));
}

}  // namespace korrimand::platform
