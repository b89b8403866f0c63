/*
 * Reads the fault switch afresh on every call, and write_step_named maps step text to a WriteStep
 * through a fixed table.
 */
#include "platform/write_faults.h"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/utf8_path.h"

namespace korrimand::platform {
namespace {

constexpr std::array<std::pair<std::string_view, WriteStep>, 5> write_step_names{{
    {"created", WriteStep::created},
    {"half_written", WriteStep::half_written},
    {"written", WriteStep::written},
    {"flushed", WriteStep::flushed},
    {"renamed", WriteStep::renamed},
}};

}  // namespace

std::optional<WriteStep> write_step_named(std::string_view name) {
  for (const auto& [text, step] : write_step_names) {
    if (text == name) return step;
  }
  return std::nullopt;
}

void write_fault_point(WriteStep step, const std::filesystem::path& path) {
  const char* setting = std::getenv(write_fault_variable);
  if (setting == nullptr) return;
  const std::string_view text(setting);
  const auto colon = text.find(':');
  // Without a colon the whole text is the step; an unknown step gives nothing, which never equals
  // `step`.
  if (write_step_named(text.substr(0, colon)) != step) return;
  if (colon != std::string_view::npos && text.substr(colon + 1) != utf8_of(path.filename())) return;
  // std::_Exit skips destructors, atexit handlers and stream flushing, so the disk is left as a
  // kill would leave it; "flushed:settings.json" stops only writes of files named settings.json,
  // at the flushed step.
  std::_Exit(write_fault_exit_code);
}

}  // namespace korrimand::platform
