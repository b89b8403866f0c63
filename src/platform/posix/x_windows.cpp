/*
 * Keeps one process-wide xcb connection, with libxcb.so.1 loaded at run time, and reads window
 * properties through it. The first call to session() decides once whether windows can be read at
 * all. usable_session() reconnects when the connection has broken, and it interns the atoms again
 * and renews the root. A caller takes lock_session(), then usable_session(), and only then
 * read_property, read_numbers or active_window.
 */
#include "platform/posix/x_windows.h"

#include <cstring>
#include <string_view>

#include "platform/system.h"

namespace korrimand::platform::x11 {
namespace {

// Each function named in KORRIMAND_X_WINDOW_FUNCTIONS is resolved into record by the expansion
// below. Failing to open the library becomes the error.
Result<XcbCalls> load_xcb_calls() {
  const auto opened = open_libraries({"libxcb.so.1"});
  if (!opened) return std::unexpected(opened.error());
  const std::vector<void*>& libraries = *opened;
  XcbCalls record;
  KORRIMAND_X_WINDOW_FUNCTIONS(KORRIMAND_RESOLVE_FUNCTION)
  return record;
}

xcb_atom_t intern(const XcbCalls& x, xcb_connection_t* connection, std::string_view name) {
  // only_if_exists is 0, so the server creates the atom when it is absent. A missing reply yields
  // XCB_ATOM_NONE.
  const auto cookie = x.xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  const OwnedReply<xcb_intern_atom_reply_t> reply(x.xcb_intern_atom_reply(connection, cookie, nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Status connect_session(Session& session) {
  const XcbCalls& x = session.xcb;
  // The old connection is dropped first. If connecting fails, session.connection stays null, and
  // usable_session treats the session as broken on its next call.
  if (session.connection != nullptr) x.xcb_disconnect(session.connection);
  session.connection = nullptr;
  int screen_number = 0;
  xcb_connection_t* connection = x.xcb_connect(nullptr, &screen_number);
  if (x.xcb_connection_has_error(connection) != 0) {
    x.xcb_disconnect(connection);  // xcb wants even a failed connection given back
    return fail("cannot connect to the X display");
  }
  auto screens = x.xcb_setup_roots_iterator(x.xcb_get_setup(connection));
  // Walks to the screen the display string named. For example, ":0.1" gives screen_number 1, so
  // one screen is skipped. If the setup lists fewer screens, rem reaches 0 and the connection is
  // given up.
  for (int skipped = 0; skipped < screen_number && screens.rem > 0; ++skipped) x.xcb_screen_next(&screens);
  if (screens.rem <= 0) {
    x.xcb_disconnect(connection);
    return fail("the X display has no screen {}", screen_number);
  }
  session.connection = connection;
  session.root = screens.data->root;
  // Atoms are interned for each connection, because a restarted server may number them
  // differently.
  session.atoms = {intern(x, connection, "_NET_ACTIVE_WINDOW"), intern(x, connection, "_NET_CLIENT_LIST_STACKING"),
                   intern(x, connection, "_NET_WM_NAME"),       intern(x, connection, "_NET_WM_PID"),
                   intern(x, connection, "UTF8_STRING"),        intern(x, connection, "_NET_WM_ICON")};
  return {};
}

Session& session() {
  // Static initialisation runs the lambda once. readable therefore also holds the result of the
  // first connect, so a missing DISPLAY, a missing library or a failed first connect leaves
  // windows unreadable for the rest of the process.
  static Session session = [] {
    Session opened;
    opened.readable = [&]() -> Status {
      if (!environment_variable("DISPLAY")) return fail("no X display");
      auto calls = load_xcb_calls();
      if (!calls) return std::unexpected(calls.error());
      opened.xcb = *calls;
      return connect_session(opened);
    }();
    return opened;
  }();
  return session;
}

// Serialises every use of the shared session. lock_session hands out locks on it.
std::mutex session_mutex;

}  // namespace

std::unique_lock<std::mutex> lock_session() { return std::unique_lock(session_mutex); }

Status session_readable() { return session().readable; }

const Session* usable_session() {
  Session& opened = session();
  if (!opened.readable) return nullptr;
  const bool broken = opened.connection == nullptr || opened.xcb.xcb_connection_has_error(opened.connection) != 0;
  // A failed reconnect returns null, and the next call tries again.
  if (broken && !connect_session(opened)) return nullptr;
  return &opened;
}

std::optional<Property> read_property(const Session& session, xcb_window_t window, xcb_atom_t name,
                                      std::uint32_t words) {
  const XcbCalls& x = session.xcb;
  // words is the request's length in 32-bit units from offset 0, so a longer value comes back cut
  // short. Any type is accepted, and the property is not deleted.
  const auto cookie = x.xcb_get_property(session.connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, words);
  const OwnedReply<xcb_get_property_reply_t> reply(x.xcb_get_property_reply(session.connection, cookie, nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const auto* value = static_cast<const char*>(x.xcb_get_property_value(reply.get()));
  const int length = x.xcb_get_property_value_length(reply.get());
  // A negative length is treated as 0.
  return Property{reply->type, reply->format, std::string(value, static_cast<std::size_t>(length > 0 ? length : 0))};
}

std::vector<std::uint32_t> read_numbers(const Session& session, xcb_window_t window, xcb_atom_t name,
                                        std::uint32_t most) {
  std::vector<std::uint32_t> numbers;
  const auto property = read_property(session, window, name, most);
  // Only format-32 properties count. Dividing the byte count by 4 drops any tail, so 10 bytes give
  // 2 numbers. memcpy avoids reading the bytes through a misaligned pointer.
  if (!property || property->format != 32) return numbers;
  numbers.resize(property->bytes.size() / 4);
  std::memcpy(numbers.data(), property->bytes.data(), numbers.size() * 4);
  return numbers;
}

xcb_window_t active_window(const Session& session) {
  // Reads a single word from the root window. An absent or empty property gives XCB_WINDOW_NONE.
  const auto active = read_numbers(session, session.root, session.atoms.active_window, 1);
  return active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active[0];
}

}  // namespace korrimand::platform::x11
