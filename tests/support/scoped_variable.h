#pragma once
// An environment variable set (or unset) for a test's lifetime, then put back as it was.

#include <optional>
#include <string>
#include <utility>

#include "support/environment.h"

namespace korrimand::test {

class ScopedVariable {
 public:
  /// Sets `name` to `value`, or unsets it when there is no value.
  ScopedVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), previous_(environment(name_)) {
    set_environment(name_, value);
  }
  ~ScopedVariable() { set_environment(name_, previous_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace korrimand::test
