#pragma once
// Setting the test process's environment, which the program under test reads (APPDATA,
// XDG_RUNTIME_DIR, LOCALAPPDATA). Windows keeps the variables apart from the C library's copy, so
// each platform sets them its own way.

#include <optional>
#include <string>

namespace korrimand::test {

/// Sets the variable, or removes it when `value` is nothing.
void set_environment(const std::string& name, const std::optional<std::string>& value);

/// The variable's value, or nothing when it is unset.
[[nodiscard]] std::optional<std::string> environment(const std::string& name);

}  // namespace korrimand::test
