#include "support/environment.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace korrimand::test {

// The program reads the process environment with GetEnvironmentVariableW, so that is where the
// tests write; the C library's copy (getenv) is not consulted by anything under test.
void set_environment(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide_name = platform::to_wide(name);
  if (value) {
    SetEnvironmentVariableW(wide_name.c_str(), platform::to_wide(*value).c_str());
  } else {
    SetEnvironmentVariableW(wide_name.c_str(), nullptr);
  }
}

std::optional<std::string> environment(const std::string& name) {
  const std::wstring wide_name = platform::to_wide(name);
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring value(length, L'\0');
  value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), length));
  return platform::to_utf8(value);
}

}  // namespace korrimand::test
