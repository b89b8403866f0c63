#pragma once
// One xcb connection for the process, shared by everything that reads windows (the window in front,
// its icon): opened on first use from the libraries loaded at that moment (dynamic_libraries.h),
// made again when the server drops it, so a restarted X server is followed.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/dynamic_libraries.h"

namespace korrimand::platform::x11 {

// clang-format off
#define KORRIMAND_X_WINDOW_FUNCTIONS(F) \
  F(xcb_connect) \
  F(xcb_connection_has_error) \
  F(xcb_disconnect) \
  F(xcb_get_property) \
  F(xcb_get_property_reply) \
  F(xcb_get_property_value) \
  F(xcb_get_property_value_length) \
  F(xcb_get_setup) \
  F(xcb_get_window_attributes) \
  F(xcb_get_window_attributes_reply) \
  F(xcb_intern_atom) \
  F(xcb_intern_atom_reply) \
  F(xcb_screen_next) \
  F(xcb_setup_roots_iterator)
// clang-format on

/// The xcb functions used, by their own names and types.
struct XcbCalls {
  KORRIMAND_X_WINDOW_FUNCTIONS(KORRIMAND_DECLARE_FUNCTION)
};

/// xcb allocates every reply with malloc and leaves freeing it to the caller.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using OwnedReply = std::unique_ptr<Reply, FreeReply>;

struct Atoms {
  xcb_atom_t active_window = XCB_ATOM_NONE;
  xcb_atom_t client_list_stacking = XCB_ATOM_NONE;
  xcb_atom_t wm_name = XCB_ATOM_NONE;
  xcb_atom_t wm_pid = XCB_ATOM_NONE;
  xcb_atom_t utf8_string = XCB_ATOM_NONE;
  xcb_atom_t wm_icon = XCB_ATOM_NONE;
};

struct Session {
  XcbCalls xcb;
  Status readable;
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  Atoms atoms;
};

/// Held while the session is used: one connection, and replies read in request order.
[[nodiscard]] std::unique_lock<std::mutex> lock_session();

/// Whether windows can be read at all here (decided once per process). The caller holds the lock.
[[nodiscard]] Status session_readable();

/// The session with a working connection, or nothing. The caller holds the lock.
[[nodiscard]] const Session* usable_session();

struct Property {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 0;
  std::string bytes;
};

/// At most `words` 32-bit units of the property; nothing when the window does not have it.
[[nodiscard]] std::optional<Property> read_property(const Session& session, xcb_window_t window, xcb_atom_t name,
                                                    std::uint32_t words);

/// The 32-bit values of a property of windows or cardinals, in its order.
[[nodiscard]] std::vector<std::uint32_t> read_numbers(const Session& session, xcb_window_t window, xcb_atom_t name,
                                                      std::uint32_t most);

/// The window in front as the manager publishes it (_NET_ACTIVE_WINDOW); none when there is none.
[[nodiscard]] xcb_window_t active_window(const Session& session);

}  // namespace korrimand::platform::x11
