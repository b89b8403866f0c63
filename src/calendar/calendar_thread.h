#pragma once
// The calendar thread: it fetches the feed every few minutes, keeps its events, and tells the daemon
// loop over a channel which meeting is next whenever that changes. It touches nothing of the
// daemon's and ends when the daemon drops the receiving end.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.h"
#include "calendar/ics.h"

namespace korrimand::calendar {

/// The next meeting.
struct Meeting {
  std::string title;  ///< folded for the deck
  std::string link;   ///< a meeting service's https link, or empty
  std::int64_t start = 0;  ///< Unix seconds
  std::int64_t end = 0;
  bool operator==(const Meeting&) const = default;
};

/// What the thread sends: the next meeting, or none ("none" replaces a meeting).
using MeetingState = std::optional<Meeting>;

/// The first event, in start order, whose end lies after `now`.
[[nodiscard]] MeetingState next_meeting(const std::vector<CalendarEvent>& events, std::int64_t now);

/// Seconds to the next fetch after one that worked, and after a failure or without an address.
inline constexpr std::int64_t fetch_interval = 300;
inline constexpr std::int64_t retry_interval = 60;
/// How often the thread looks at the time (and so how late a meeting's start or end is noticed).
inline constexpr std::chrono::seconds look_interval{15};

/// What the thread keeps from pass to pass.
struct CalendarWatch {
  std::vector<CalendarEvent> events;
  MeetingState last_sent;
  std::string last_error;       ///< the last error logged, which is not logged again
  std::int64_t next_fetch = 0;  ///< Unix seconds
};

/// One pass at `now` (Unix seconds): fetches and reads the feed when due (logging a new error as
/// "calendar: {}" and keeping the events), then the state to send when it differs from the last sent.
[[nodiscard]] std::optional<MeetingState> calendar_pass(CalendarWatch& watch, const std::filesystem::path& data_folder,
                                                        std::int64_t now);

/// The thread's body: a pass every 15 seconds, each changed state sent, until the receiver is gone.
void calendar_thread(std::filesystem::path data_folder, Sender<MeetingState> sender);

}  // namespace korrimand::calendar
