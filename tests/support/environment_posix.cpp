/*
 * Sets and reads the process environment through the C library: setenv with overwrite on, unsetenv
 * when there is no value, and getenv turned into nullopt when a variable is unset.
 */
#include "support/environment.h"

#include <cstdlib>

namespace korrimand::test {

void set_environment(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

std::optional<std::string> environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace korrimand::test
