#pragma once
// The programs that `run_program` is waiting for, kept by an id of the backend's (a process id, a
// process handle), so that a process on its way out can end them rather than leave them running
// with their arguments (a calendar's secret address among them) after it has gone.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace korrimand::platform {

class WaitedPrograms {
 public:
  using Id = std::uintptr_t;

  /// Calls `start` unless the process is ending, and keeps the id it returns (nothing: it failed).
  /// False when the process is ending and nothing was started. The start and the keeping are one
  /// step, so no program starts unseen while they are being ended.
  [[nodiscard]] bool start(const std::function<std::optional<Id>()>& start);

  /// The program has ended and its id is about to be released; `end_all` no longer touches it.
  void ended(Id id);

  /// From now on nothing starts; `stop` is called on every program still running, and the call
  /// waits up to `limit` for them to end. True when none is left.
  bool end_all(const std::function<void(Id)>& stop, std::chrono::milliseconds limit);

  /// Whether `end_all` has been called.
  [[nodiscard]] bool ending() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::set<Id> running_;
  bool ending_ = false;
};

}  // namespace korrimand::platform
