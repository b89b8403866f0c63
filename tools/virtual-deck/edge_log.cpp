/*
 * Each line goes to standard error with the local time and deck name and is flushed at once; the
 * bare text is also kept, and once more than kept_lines are held the oldest is dropped.
 */
#include "edge_log.h"

#include <cstdio>

#include <fmt/format.h>

#include "platform/system.h"

namespace korrimand::vdeck {

void EdgeLog::line(std::string_view text) {
  const auto now = platform::local_time_now();
  fmt::print(stderr, "{:02}:{:02}:{:02} {}: {}\n", now.hour, now.minute, now.second, name_, text);
  std::fflush(stderr);
  lines_.emplace_back(text);
  if (lines_.size() > kept_lines) lines_.pop_front();
}

std::string EdgeLog::kept_text() const {
  std::string text;
  for (const auto& entry : lines_) text += entry + "\n";
  return text;
}

}  // namespace korrimand::vdeck
