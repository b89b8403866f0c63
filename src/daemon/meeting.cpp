/*
 * Runs calendar::calendar_thread on a std::jthread and brings its MeetingState updates back to the
 * loop through a channel. start_calendar must run first, because calendar_step does nothing until
 * the receiver is stored. meeting_view works from the latest state kept.
 */
#include "daemon/meeting.h"

#include <system_error>
#include <thread>

#include "home/data_dir.h"
#include "home/log.h"

namespace korrimand::daemon {

void start_calendar(DaemonState& state) {
  auto [sender, receiver] = make_channel<calendar::MeetingState>();
  try {
    state.calendar_watcher = std::jthread(calendar::calendar_thread, data_dir(), std::move(sender));
  } catch (const std::system_error& error) {
    log_line(fmt::format("the calendar thread could not start ({}); meetings are not shown", error.what()));
    return;
  }
  // The receiver is stored only after the thread has started, so a failed start leaves
  // calendar_step doing nothing.
  state.calendar_updates.emplace(std::move(receiver));
}

void wait_for_calendar(DaemonState& state) {
  if (state.calendar_watcher.joinable()) state.calendar_watcher.join();
}

void calendar_step(DaemonState& state) {
  if (!state.calendar_updates) return;
  auto sent = state.calendar_updates->take_all();
  // Only the last state of a batch is kept; an empty batch keeps the meeting held.
  if (!sent.empty()) state.meeting = std::move(sent.back());
}

std::optional<MeetingView> meeting_view(const DaemonState& state, std::int64_t now) {
  if (!state.meeting) return std::nullopt;
  // Seconds until the start, negative once the meeting has begun: a start of 1000 at now 940 gives
  // 60.
  return MeetingView{state.meeting->title, state.meeting->start - now};
}

}  // namespace korrimand::daemon
