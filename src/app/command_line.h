#pragma once
// The argument list: splitting a Windows command line, the force flag and positional arguments.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korrimand {

/// Splits a whole command line by the Windows rules: spaces and tabs separate arguments outside
/// double quotes; a quote toggles quoting; 2n backslashes before a quote give n and toggle, 2n+1
/// give n and a literal quote; other backslashes are literal. The program name is the first element.
[[nodiscard]] std::vector<std::string> split_windows_command_line(std::string_view line);

/// The program's arguments without its name: the OS's unsplit command line split by the Windows
/// rules when there is one, else `argv` after its first element.
[[nodiscard]] std::vector<std::string> program_arguments(const std::optional<std::string>& unsplit_line,
                                                         std::span<char* const> argv);

/// True when any argument is exactly "--all" or "--force".
[[nodiscard]] bool force_flag(std::span<const std::string> args);

/// The positional arguments at or after index `from`: those that do not begin with "-", in order.
[[nodiscard]] std::vector<std::string> positionals(std::span<const std::string> args, std::size_t from);

/// True when any argument at or after `from` is exactly `flag`.
[[nodiscard]] bool has_flag(std::span<const std::string> args, std::string_view flag, std::size_t from = 1);

/// The index of the argument right after the first one at or after `from` that is exactly `option`;
/// nothing when the option is missing or ends the list.
[[nodiscard]] std::optional<std::size_t> option_value(std::span<const std::string> args, std::string_view option,
                                                      std::size_t from = 1);

}  // namespace korrimand
