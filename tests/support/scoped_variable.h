#pragma once
// An environment variable set (or unset) for a test's lifetime, then put back as it was.

#include <cstdlib>
#include <optional>
#include <string>

namespace korrimand::test {

class ScopedVariable {
 public:
  /// Sets `name` to `value`, or unsets it when there is no value.
  ScopedVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    put(value);
  }
  ~ScopedVariable() { put(previous_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void put(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace korrimand::test
