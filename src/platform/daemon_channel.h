#pragma once
// The channel from a command line or Studio to the running daemon of the same user account. It only
// carries the hand-off's messages: their bytes, names and limits are the core's
// (handoff/handoff_message.h). Linux: a Unix domain socket "daemon.sock" in the runtime folder, one
// message per connection.

#include <chrono>
#include <memory>

#include "base/error.h"
#include "handoff/handoff_message.h"
#include "platform/wait.h"

namespace korrimand::platform {

/// What became of a message sent to the daemon.
enum class Delivery { delivered, no_daemon };

/// True when a daemon is listening on this account's channel right now, also when it is too busy to
/// take a connection at once; an error when the channel cannot be looked at (the runtime folder is
/// refused).
[[nodiscard]] Result<bool> daemon_listening();

/// Carries `message` to the daemon before `deadline`; a message that wants an answer returns once the
/// daemon has answered it handled. `no_daemon` only when none is listening; a daemon that is there
/// but does not take the message in time is the error "the deck daemon did not answer in time".
[[nodiscard]] Result<Delivery> send_to_daemon(const handoff::Message& message,
                                              std::chrono::steady_clock::time_point deadline);

/// One message as the daemon received it, with the way back to its sender. Closed when dropped.
class ClientMessage {
 public:
  virtual ~ClientMessage() = default;

  [[nodiscard]] virtual const handoff::Message& message() const = 0;

  /// Tells a sender that waits (`handoff::wants_answer`) that its message was handled.
  [[nodiscard]] virtual Status answer_handled() = 0;

  /// Tells a sender that waits that its message was refused.
  [[nodiscard]] virtual Status answer_not_handled() = 0;
};

/// The daemon's end of the channel; the socket file is removed when dropped. Used by one thread.
class DaemonChannelServer : public Waitable {
 public:
  /// The next message of a client that has connected, or nothing when no whole message waits. Never
  /// waits for a client: each one's bytes are gathered as they arrive, and `wait_any` wakes when more
  /// come. A client that only looked whether a daemon runs is passed over. A client that sends no whole
  /// message within 500 ms of connecting, or bytes that are no message, is dropped and reported as the
  /// error.
  [[nodiscard]] virtual Result<std::unique_ptr<ClientMessage>> next_message() = 0;
};

/// Listens on this account's channel, taking over the socket file a daemon that died left behind
/// (the daemon's single-instance lock keeps a second one from getting here).
[[nodiscard]] Result<std::unique_ptr<DaemonChannelServer>> listen_daemon_channel();

}  // namespace korrimand::platform
