#pragma once
// What the runners hand to other programs: the argument lists of "launch" and "http", and the
// checks that keep a profile's text from reaching a program cut short or read as something else.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "profile/profile.h"

namespace korrimand::actions {

/// The web-request program and the file its output goes to ("curl", "/dev/null" on Linux).
struct WebTool {
  std::string_view program;
  std::string_view null_device;
};

/// The program then its arguments: `args` split at runs of white space (no quoting).
[[nodiscard]] std::vector<std::string> launch_arguments(std::string_view path, std::string_view args);

/// curl's argument list for an "http" action: silent, http and https only (redirects too), output
/// thrown away, 5 seconds at most, the method ("GET" when empty) and the URL, and a JSON body only
/// when there is one. Refuses what `check_web_request` refuses.
[[nodiscard]] Result<std::vector<std::string>> http_arguments(const ActionSpec& action, const WebTool& tool);

/// Refuses any text but an https link (case-sensitive), or one that cannot be passed on whole.
[[nodiscard]] Status check_link(std::string_view link);

/// Refuses an argument list holding a NUL: a C argument list would end the text there.
[[nodiscard]] Status check_no_nul(std::span<const std::string> argv);

}  // namespace korrimand::actions
