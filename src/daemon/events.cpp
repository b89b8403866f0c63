/*
 * Turns outside input into daemon events and holds them in a bounded first-in, first-out queue.
 * The two event_for overloads map hand-off messages and tray reports to events. push refuses new
 * events once max_queued_events are waiting. take_all moves the whole backlog out in arrival order
 * and leaves the queue empty.
 */
#include "daemon/events.h"

#include <utility>

namespace korrimand::daemon {

bool EventQueue::push(DaemonEvent event) {
  // The check comes before the append, so the queue never holds more than max_queued_events; a
  // refused event is lost unless the caller keeps it.
  if (events_.size() >= max_queued_events) return false;
  events_.push_back(std::move(event));
  return true;
}

std::vector<DaemonEvent> EventQueue::take_all() {
  // The events are moved out, not copied, and clear is still needed because moved-from elements
  // stay in the deque.
  std::vector<DaemonEvent> all(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
  events_.clear();
  return all;
}

std::optional<DaemonEvent> event_for(const handoff::Message& message) {
  if (const auto* named = std::get_if<handoff::NamedRequest>(&message)) {
    if (named->name == handoff::sync_request) return DaemonEvent{EventKind::sync_now};
    if (named->name == handoff::sync_all_request) return DaemonEvent{EventKind::sync_all_now};
    if (named->name == handoff::flash_request) return DaemonEvent{EventKind::flash_now};
    if (named->name == handoff::second_instance_request) return DaemonEvent{EventKind::second_instance};
    return std::nullopt;
  }
  // Any message that is not a NamedRequest is read as a TaggedPayload.
  const auto& tagged = std::get<handoff::TaggedPayload>(message);
  if (tagged.tag != handoff::notice_tag) return std::nullopt;
  auto notice = handoff::parse_notice_payload(tagged.payload);
  if (!notice) return std::nullopt;
  // item stays 0, and the parsed notice is moved into the event.
  return DaemonEvent{EventKind::notify, 0, std::move(*notice)};
}

DaemonEvent event_for(const platform::TrayEvent& event) {
  switch (event.kind) {
    case platform::TrayEvent::Kind::open_menu: return DaemonEvent{EventKind::open_menu};
    case platform::TrayEvent::Kind::area_restarted: return DaemonEvent{EventKind::area_restarted};
    case platform::TrayEvent::Kind::chosen: break;
  }
  // A chosen report falls through to here and carries the tray's item id.
  return DaemonEvent{EventKind::menu_chosen, event.item};
}

}  // namespace korrimand::daemon
