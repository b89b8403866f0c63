/*
 * Formats the times, rates, countdowns and titles that live faces show, as short strings sized for
 * the deck's narrow faces. Wrapping and fitting count characters with text_length rather than
 * bytes and cut with fit_label.
 */
#include "render/live_text.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "render/font.h"

namespace korrimand {

std::string timer_text(std::uint64_t seconds) {
  // 3599 gives 59:59, 3600 gives 01h00, and 90061 gives 25h01; hours are not capped.
  if (seconds < 3600) return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
  return fmt::format("{:02}h{:02}", seconds / 3600, seconds / 60 % 60);
}

std::string meeting_countdown_text(std::int64_t seconds_to_start) {
  // Minutes truncate and are raised to at least 1, so 59 seconds or a negative value shows 1m;
  // 5400 gives 1h30 and 90000 gives 1d.
  const std::int64_t minutes = std::max<std::int64_t>(seconds_to_start / 60, 1);
  if (minutes >= 1440) return fmt::format("{}d", minutes / 1440);
  if (minutes >= 60) return fmt::format("{}h{:02}", minutes / 60, minutes % 60);
  return fmt::format("{}m", minutes);
}

std::string disk_rate_text(std::uint32_t kib_per_second) {
  if (kib_per_second < 1000) return fmt::format("{}K", kib_per_second);
  // Thousands truncate: 1999 shows 1M, and every rate from 999000 shows 999M.
  return fmt::format("{}M", std::min<std::uint32_t>(kib_per_second / 1000, 999));
}

std::string disk_rates_text(std::uint32_t read, std::uint32_t write) {
  return fmt::format("R{} W{}", disk_rate_text(read), disk_rate_text(write));
}

std::vector<std::string> wrap_two_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (const auto& word : split_words(text)) {
    const int length = text_length(word);
    if (lines.empty()) {
      lines.push_back(fit_label(word, wrap_line_length));
    } else if (text_length(lines.back()) + 1 + length < wrap_line_length + 1) {
      lines.back() += " ";
      lines.back() += word;
    } else if (lines.size() == 1) {
      lines.push_back(fit_label(word, wrap_line_length));
    } else {
      // The second line is full: its first 11 characters are kept, ".." is added, and the
      // remaining words are dropped.
      const auto kept = text_characters(lines.back());
      std::string cut;
      for (std::size_t i = 0; i < std::min<std::size_t>(kept.size(), wrap_line_length - 2); ++i) cut += kept[i];
      lines.back() = cut + "..";
      break;
    }
  }
  return lines;
}

std::string fit_to_width(std::string_view text, int width, int scale) {
  // Scale 2 allows 12 pixels a character with 8 spare, scale 1 six with 12 spare, so an 80 wide
  // face takes 6 or 11 characters; a negative limit fits nothing.
  const int limit = scale >= 2 ? (width - 8) / 12 : (width - 12) / 6;
  return fit_label(text, std::max(limit, 0));
}

}  // namespace korrimand
