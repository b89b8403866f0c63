#pragma once
// A one-way, unbounded channel between two threads: the sender queues values, the receiver takes
// all that wait. Dropping the receiver closes it: sends fail from then on, and a sender waiting for
// that wakes at once. Each end is used by one thread; the shared part is locked briefly.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace korrimand {

namespace channel_detail {

template <typename T>
struct Shared {
  std::mutex lock;
  std::condition_variable closed_signal;
  std::deque<T> waiting;
  bool closed = false;
};

}  // namespace channel_detail

template <typename T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}

  /// Queues `value`; false once the receiver is gone.
  bool send(T value) {
    const std::lock_guard hold(shared_->lock);
    if (shared_->closed) return false;
    shared_->waiting.push_back(std::move(value));
    return true;
  }

  /// Waits up to `limit` for the receiver to go; true when it has.
  bool wait_for_close(std::chrono::milliseconds limit) {
    std::unique_lock hold(shared_->lock);
    return shared_->closed_signal.wait_for(hold, limit, [&] { return shared_->closed; });
  }

 private:
  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <typename T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    close();
    shared_ = std::move(other.shared_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  /// Everything sent since the last take, oldest first.
  [[nodiscard]] std::vector<T> take_all() {
    const std::lock_guard hold(shared_->lock);
    std::vector<T> taken(std::make_move_iterator(shared_->waiting.begin()),
                         std::make_move_iterator(shared_->waiting.end()));
    shared_->waiting.clear();
    return taken;
  }

 private:
  void close() {
    if (!shared_) return;
    {
      const std::lock_guard hold(shared_->lock);
      shared_->closed = true;
      shared_->waiting.clear();
    }
    shared_->closed_signal.notify_all();
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

/// A new channel's two ends.
template <typename T>
[[nodiscard]] std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace korrimand
