#pragma once
// OS failures become error values here, at the edge, with what was being done as context.

#include <cerrno>
#include <system_error>

#include "base/error.h"

namespace korrimand::platform {

/// The OS's own words for an errno value.
[[nodiscard]] inline Error os_error(int code) { return Error{std::system_category().message(code), nullptr}; }

/// The last errno under an outer message, as in "connecting to /run/...: Connection refused".
template <typename... Args>
[[nodiscard]] std::unexpected<Error> fail_errno(fmt::format_string<Args...> format, Args&&... args) {
  const int code = errno;
  return std::unexpected(wrap(os_error(code), fmt::format(format, std::forward<Args>(args)...)));
}

}  // namespace korrimand::platform
