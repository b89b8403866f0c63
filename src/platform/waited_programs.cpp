/*
 * Keeps the ids of running programs under one mutex; `end_all` sets the ending flag, calls `stop`
 * on each, and waits on a condition that `ended` signals whenever the set shrinks.
 */
#include "platform/waited_programs.h"

namespace korrimand::platform {

bool WaitedPrograms::start(const std::function<std::optional<Id>()>& start) {
  const std::lock_guard hold(lock_);
  if (ending_) return false;
  if (const auto id = start()) running_.insert(*id);
  return true;
}

void WaitedPrograms::ended(Id id) {
  {
    const std::lock_guard hold(lock_);
    running_.erase(id);
  }
  // Notified after the lock is released, so the woken `end_all` can take the lock at once.
  changed_.notify_all();
}

bool WaitedPrograms::end_all(const std::function<void(Id)>& stop, std::chrono::milliseconds limit) {
  std::unique_lock hold(lock_);
  ending_ = true;
  for (const Id id : running_) stop(id);
  return changed_.wait_for(hold, limit, [this] { return running_.empty(); });
}

bool WaitedPrograms::ending() const {
  const std::lock_guard hold(lock_);
  return ending_;
}

}  // namespace korrimand::platform
