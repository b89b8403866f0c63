#pragma once
// The fault switch of file replacement: a test sets "KORRIMAND_WRITE_FAULT" and the program dies
// at that step of a write, at once and without clean-up, as a killed process or a lost machine would,
// so the test can check what is left on the disk. Without the variable nothing happens.

#include <filesystem>
#include <optional>
#include <string_view>

namespace korrimand::platform {

/// The steps of `replace_file`, in order.
enum class WriteStep { created, half_written, written, flushed, renamed };

/// The variable's value: "<step>", or "<step>:<file name>" for the writes of that file alone.
inline constexpr const char* write_fault_variable = "KORRIMAND_WRITE_FAULT";

/// The step named in the variable's text ("created", "half_written", "written", "flushed",
/// "renamed"), or nothing.
[[nodiscard]] std::optional<WriteStep> write_step_named(std::string_view name);

/// Ends the process with exit code 86 when the switch names `step` (and `path`'s file name, if it
/// names one).
void write_fault_point(WriteStep step, const std::filesystem::path& path);

/// The exit code of a process the switch ended.
inline constexpr int write_fault_exit_code = 86;

}  // namespace korrimand::platform
