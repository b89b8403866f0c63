/*
 * Serialises the strip's status into a payload and sends it. The layout is each bar reading's
 * encoding in bar order, then hour, minute and a pinned byte, then a length-prefixed date, and
 * last the title bytes with no length, filling what room is left.
 */
#include "daemon/status_frame.h"

#include <algorithm>

#include "link/frame_format.h"
#include "readings/metrics.h"

namespace korrimand::daemon {

std::vector<std::uint8_t> status_frame(const StatusBar& bar, const std::optional<ReadingValues>& readings,
                                       const platform::LocalTime& now, bool pinned, std::string_view title) {
  std::vector<std::uint8_t> payload;
  for (const Reading reading : bar) {
    // Without readings, every reading of the bar is encoded as unavailable.
    const auto encoded = readings ? encode_reading(reading, *readings) : unavailable_reading(reading);
    payload.insert(payload.end(), encoded.begin(), encoded.end());
  }
  payload.push_back(static_cast<std::uint8_t>(now.hour));
  payload.push_back(static_cast<std::uint8_t>(now.minute));
  payload.push_back(pinned ? 1 : 0);
  // The date is cut to strip_max_date, so its single length byte holds its size.
  const auto date = strip_date_text(now.weekday, now.day, now.month).substr(0, link::strip_max_date);
  payload.push_back(static_cast<std::uint8_t>(date.size()));
  payload.insert(payload.end(), date.begin(), date.end());
  // The title gets the smaller of strip_max_title and what is left of strip_max_size; the deck
  // takes its length from the end of the frame.
  const auto room = std::min(link::strip_max_title, link::strip_max_size - payload.size());
  const auto shown = title.substr(0, room);
  payload.insert(payload.end(), shown.begin(), shown.end());
  return payload;
}

Status send_fresh_status(DaemonState& state) {
  // No reading sources means no values at all, not zeroes.
  const auto readings = state.reading_sources
                            ? std::optional(strip_values(state.readings.fast, state.readings.slow))
                            : std::nullopt;
  // Stored before sending, so the frame is kept for resending while a card is up even if this send
  // fails; the caller must hold a link.
  state.last_status_frame = status_frame(state.compiled.settings.bar, readings, state.tick_time, state.pinned,
                                         state.foreground_title);
  return link::send(*state.link, link::FrameType::strip, state.last_status_frame);
}

}  // namespace korrimand::daemon
