#pragma once
// A local request channel: one text line in, one text answer out, per connection. The virtual
// deck listens on one beside its registry entry; `korrimand-virtual-deck ctl` talks to it. Linux: a
// Unix domain socket at the path. Windows: a named pipe named after the path.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/wait.h"

namespace korrimand::platform {

/// One accepted connection, ready for `wait_any` when request bytes arrive. Owned by the server's
/// user; closed when dropped.
class RequestConnection : public Waitable {
 public:
  virtual ~RequestConnection() = default;

  /// The request line (without its newline) once it has arrived whole; nothing while it is coming.
  /// Fails when the client went away first or sent more than 4 KiB.
  [[nodiscard]] virtual Result<std::optional<std::string>> read_request() = 0;

  /// Sends the answer, waiting at most 2 s, then closes the connection.
  [[nodiscard]] virtual Status answer(std::string_view text) = 0;
};

/// A listening channel, ready for `wait_any` when a client connects; the socket file (Linux) is
/// removed when dropped.
class RequestServer : public Waitable {
 public:
  virtual ~RequestServer() = default;

  /// The next waiting connection, or nothing.
  [[nodiscard]] virtual Result<std::unique_ptr<RequestConnection>> accept() = 0;
};

/// Listens at `path`, replacing a socket file left there by a process that died.
[[nodiscard]] Result<std::unique_ptr<RequestServer>> listen_for_requests(const std::filesystem::path& path);

/// Sends one request line and returns the whole answer, within `limit`.
[[nodiscard]] Result<std::string> send_request(const std::filesystem::path& path, std::string_view request,
                                                  std::chrono::milliseconds limit);

}  // namespace korrimand::platform
