#pragma once
// A value kept on the heap so that a record can hold another of its own kind (a toggle's branches,
// a negated condition) and still copy and compare like a plain value.

#include <memory>
#include <utility>

namespace korrimand {

/// One T with value semantics: copies are deep, `==` compares the values. An empty box (as
/// default-constructed) reads as a default T, which keeps recursive records default-constructible.
template <typename T>
class Box {
 public:
  Box() = default;
  Box(T value) : held_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  Box(const Box& other) : held_(other.held_ ? std::make_unique<T>(*other.held_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) held_ = other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  /// The value, or a default T when nothing was ever put in.
  [[nodiscard]] const T& operator*() const { return held_ ? *held_ : fallback(); }
  [[nodiscard]] const T* operator->() const { return &**this; }

  /// The value for changing in place; an empty box gets a default T first.
  [[nodiscard]] T& edit() {
    if (!held_) held_ = std::make_unique<T>();
    return *held_;
  }

  friend bool operator==(const Box& a, const Box& b) {
    // Two empty boxes share the fallback, whose own boxes are empty: stop there, not recurse forever.
    if (&*a == &*b) return true;
    return *a == *b;
  }

 private:
  static const T& fallback() {
    static const T value{};
    return value;
  }

  std::unique_ptr<T> held_;
};

}  // namespace korrimand
