#pragma once
// Named timers that "timer" tiles start, pause, restart and reset: countdowns (a length in seconds)
// and stopwatches (length 0). Kept by the daemon and in deck-timers.tsv, one
// "name\taccumulated\tstarted\tfinished" line per timer in name order, written whole after every
// change. Times are Unix seconds on the wall clock, so a timer goes on counting while no daemon runs.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korrimand::actions {

struct TimerState {
  std::uint64_t accumulated = 0;  ///< seconds counted up to the last pause
  std::uint64_t started = 0;      ///< when it was last started; 0 while paused or never started
  bool finished = false;          ///< the "finished" notice was given for this run

  bool operator==(const TimerState&) const = default;
};

using TimerMap = std::map<std::string, TimerState, std::less<>>;

inline constexpr std::string_view timers_file_name = "deck-timers.tsv";

/// The seconds the timer has counted at `now` (a clock earlier than its start adds nothing).
[[nodiscard]] std::uint64_t elapsed_seconds(const TimerState& timer, std::uint64_t now);

/// What a press does: "reset" clears the timer; anything else restarts a countdown that has run
/// out, else pauses a running timer, else starts it.
[[nodiscard]] TimerState pressed(const TimerState& timer, std::string_view action, std::uint32_t secs,
                                 std::uint64_t now);

/// The file's lines: split at tabs, the two counts trimmed and read as unsigned decimals, finished
/// when the fourth field is "1" after trimming; a line with fewer than four fields or a count that
/// does not read is skipped.
[[nodiscard]] TimerMap parse_timers(std::string_view text);
[[nodiscard]] std::string format_timers(const TimerMap& timers);

struct Timers {
  TimerMap states;               ///< every timer ever pressed
  std::filesystem::path folder;  ///< the data folder that holds deck-timers.tsv
};

/// The timers of deck-timers.tsv in `data_folder` (none when the file is missing or unreadable).
[[nodiscard]] Timers load_timers(const std::filesystem::path& data_folder);

/// The timer's state; a timer never pressed is paused at 0.
[[nodiscard]] TimerState timer_state(const Timers& timers, std::string_view name);

/// Presses the timer at `now` (the wall clock when left out) and rewrites deck-timers.tsv in its
/// folder; a failed write is ignored.
void timer_press(Timers& timers, std::string_view action, std::string_view name, std::uint32_t secs,
                 std::uint64_t now);
void timer_press(Timers& timers, std::string_view action, std::string_view name, std::uint32_t secs);

/// Marks the countdowns of `timer_secs` (the compiled timer lengths) that have run out and were not
/// yet marked, rewrites deck-timers.tsv when any were, and returns their names in name order.
std::vector<std::string> finish_due_timers(Timers& timers, const std::map<std::string, std::uint32_t>& timer_secs,
                                           std::uint64_t now);
std::vector<std::string> finish_due_timers(Timers& timers, const std::map<std::string, std::uint32_t>& timer_secs);

}  // namespace korrimand::actions
