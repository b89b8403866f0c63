/*
 * Keeps named timers in a TimerMap and computes each press from the current state with pressed.
 * timer_press applies a press, and finish_due_timers marks run-out countdowns against the compiled
 * lengths. Both rewrite the whole tab-separated file after a change. Elapsed time is the
 * accumulated seconds plus the span since the last start.
 */
#include "actions/timers.h"

#include <charconv>
#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "actions/tsv.h"
#include "base/clock.h"
#include "base/text.h"
#include "platform/files.h"

namespace korrimand::actions {
namespace {

// The whole map is written, never a single line.
void write_timers_file(const Timers& timers) {
  write_state_file(timers.folder, timers_file_name, format_timers(timers.states));
}

// Trims, allows one leading '+', and rejects empty text, trailing characters, a minus sign and
// values that overflow 64 bits. Example: " +42 " gives 42 and "4x" gives nothing.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  text = trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// A started time of 0 marks a paused timer. Example: accumulated 30, started 1000 and now 1010
// gives 40.
std::uint64_t elapsed_seconds(const TimerState& timer, std::uint64_t now) {
  if (timer.started == 0 || now < timer.started) return timer.accumulated;
  return timer.accumulated + (now - timer.started);
}

// The order matters: a run-out countdown restarts whether it is running or paused, and clears
// finished. Example: secs 60, accumulated 50, started 1000 and now 1015 gives elapsed 65, so it
// restarts as {0, 1015, false}. Pausing and starting keep finished.
TimerState pressed(const TimerState& timer, std::string_view action, std::uint32_t secs, std::uint64_t now) {
  if (action == "reset") return {};
  if (secs != 0 && elapsed_seconds(timer, now) >= secs) return {.accumulated = 0, .started = now, .finished = false};
  if (timer.started != 0) return {.accumulated = elapsed_seconds(timer, now), .started = 0, .finished = timer.finished};
  return {.accumulated = timer.accumulated, .started = now, .finished = timer.finished};
}

// A later line for the same name replaces an earlier one, and fields past the fourth are ignored.
TimerMap parse_timers(std::string_view text) {
  TimerMap parsed;
  for (const auto& fields : tsv_lines(text)) {
    if (fields.size() < 4) continue;
    const auto accumulated = parse_count(fields[1]);
    const auto started = parse_count(fields[2]);
    if (!accumulated || !started) continue;
    parsed[std::string(fields[0])] = {*accumulated, *started, trim(fields[3]) == "1"};
  }
  return parsed;
}

// Names holding a tab or line feed are dropped, and map order gives the lines in name order.
std::string format_timers(const TimerMap& map) {
  std::string text;
  for (const auto& [name, timer] : map) {
    if (!fits_in_a_field(name)) continue;
    text += fmt::format("{}\t{}\t{}\t{}\n", name, timer.accumulated, timer.started, timer.finished ? 1 : 0);
  }
  return text;
}

// An unreadable file still keeps the folder, so the next press writes a fresh file.
Timers load_timers(const std::filesystem::path& data_folder) {
  const auto text = platform::read_file(data_folder / timers_file_name, state_file_limit);
  return {text ? parse_timers(*text) : TimerMap{}, data_folder};
}

// The transparent comparator looks the name up without inserting it.
TimerState timer_state(const Timers& timers, std::string_view name) {
  const auto found = timers.states.find(name);
  return found == timers.states.end() ? TimerState{} : found->second;
}

void timer_press(Timers& timers, std::string_view action, std::string_view name, std::uint32_t secs,
                 std::uint64_t now) {
  // operator[] adds a zeroed timer for a new name, so a first press starts it from 0.
  auto& timer = timers.states[std::string(name)];
  timer = pressed(timer, action, secs, now);
  write_timers_file(timers);
}

void timer_press(Timers& timers, std::string_view action, std::string_view name, std::uint32_t secs) {
  timer_press(timers, action, name, secs, static_cast<std::uint64_t>(unix_seconds_now()));
}

// Only names in timer_secs are checked, so stopwatches (0), timers never pressed and timers
// already marked are skipped. Marked names come back in name order.
std::vector<std::string> finish_due_timers(Timers& timers, const std::map<std::string, std::uint32_t>& timer_secs,
                                           std::uint64_t now) {
  std::vector<std::string> finished;
  for (const auto& [name, secs] : timer_secs) {
    const auto found = timers.states.find(name);
    if (secs == 0 || found == timers.states.end() || found->second.finished) continue;
    if (elapsed_seconds(found->second, now) < secs) continue;
    // The mark survives pauses and starts and is cleared only by a restart or a reset, so each run
    // gives its notice once.
    found->second.finished = true;
    finished.push_back(name);
  }
  if (!finished.empty()) write_timers_file(timers);
  return finished;
}

std::vector<std::string> finish_due_timers(Timers& timers, const std::map<std::string, std::uint32_t>& timer_secs) {
  return finish_due_timers(timers, timer_secs, static_cast<std::uint64_t>(unix_seconds_now()));
}

}  // namespace korrimand::actions
