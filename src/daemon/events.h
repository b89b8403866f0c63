#pragma once
// What reaches the daemon loop from outside: hand-off requests and notices from other processes, and
// what the user did with the tray icon. The loop takes them all at once on each pass; a request
// asked several times before the loop gets to it is done once.

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "handoff/handoff_message.h"
#include "platform/tray.h"

namespace korrimand::daemon {

enum class EventKind {
  open_menu,        ///< the tray icon wants its menu popped up
  menu_chosen,      ///< a tray menu item; `item` is its id
  area_restarted,   ///< the notification area came back: the icon is added again
  second_instance,  ///< another `korrimand run` found this daemon
  sync_now,
  sync_all_now,
  flash_now,
  notify,           ///< a notice for the strip; `notice` holds it
};

struct DaemonEvent {
  EventKind kind = EventKind::sync_now;
  int item = 0;
  handoff::Notice notice{};
  bool operator==(const DaemonEvent&) const = default;
};

/// At most this many events wait; one more is dropped. The hand-off's own bound, so a message the
/// channel answered handled always finds room.
inline constexpr std::size_t max_queued_events = handoff::max_waiting_messages;

/// First in, first out, bounded. Used by the daemon thread only.
class EventQueue {
 public:
  /// Queues the event; false (and nothing queued) when the queue is full.
  bool push(DaemonEvent event);
  /// Every waiting event, oldest first; the queue is empty afterwards.
  [[nodiscard]] std::vector<DaemonEvent> take_all();
  [[nodiscard]] std::size_t size() const { return events_.size(); }

 private:
  std::deque<DaemonEvent> events_;
};

/// The event a hand-off message stands for; nothing for a message the daemon does not know (an
/// unknown name, another tag, a notice without its NUL).
[[nodiscard]] std::optional<DaemonEvent> event_for(const handoff::Message& message);

/// The event a tray report stands for.
[[nodiscard]] DaemonEvent event_for(const platform::TrayEvent& event);

/// The work asked for by one batch of events.
struct Requests {
  bool sync = false;
  bool full_sync = false;
  bool flash = false;
  bool operator==(const Requests&) const = default;
};

}  // namespace korrimand::daemon
