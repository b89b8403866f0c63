// The left Control key on X11: a connection of the watch's own, the keycode that carries Control_L
// in the core keymap, and QueryKeymap for the keyboard's state, which fake (XTest) presses change
// as a keyboard's do. xcb is opened on first use (dynamic_libraries.h).

#include "platform/key_watch.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

#include "platform/posix/dynamic_libraries.h"
#include "platform/system.h"

namespace korrimand::platform {
namespace {

// clang-format off
#define KORRIMAND_KEY_WATCH_FUNCTIONS(F) \
  F(xcb_connect) \
  F(xcb_connection_has_error) \
  F(xcb_disconnect) \
  F(xcb_get_setup) \
  F(xcb_get_keyboard_mapping) \
  F(xcb_get_keyboard_mapping_keysyms) \
  F(xcb_get_keyboard_mapping_keysyms_length) \
  F(xcb_get_keyboard_mapping_reply) \
  F(xcb_query_keymap) \
  F(xcb_query_keymap_reply)
// clang-format on

struct KeyWatchCalls {
  KORRIMAND_KEY_WATCH_FUNCTIONS(KORRIMAND_DECLARE_FUNCTION)
};

// Opens libxcb.so.1 and fills one record with every function the list names; if the library cannot
// be opened, that error is passed on and no record is made.
Result<KeyWatchCalls> load_calls() {
  const auto opened = open_libraries({"libxcb.so.1"});
  if (!opened) return std::unexpected(opened.error());
  const std::vector<void*>& libraries = *opened;
  KeyWatchCalls record;
  KORRIMAND_KEY_WATCH_FUNCTIONS(KORRIMAND_RESOLVE_FUNCTION)
  return record;
}

constexpr xcb_keysym_t control_l = 0xFFE3;  // X11/keysymdef.h

// The first keycode whose unshifted keysym is Control_L.
std::optional<xcb_keycode_t> left_control_keycode(const KeyWatchCalls& x, xcb_connection_t* connection) {
  const xcb_setup_t* setup = x.xcb_get_setup(connection);
  // The keycodes run from min to max inclusive, so min 8 and max 255 gives 248; the request takes
  // the count as a byte.
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  const auto cookie = x.xcb_get_keyboard_mapping(connection, setup->min_keycode, count);
  // With a null error pointer, a failed request shows up only as a null reply, which this function
  // turns into "no keycode".
  xcb_get_keyboard_mapping_reply_t* reply = x.xcb_get_keyboard_mapping_reply(connection, cookie, nullptr);
  if (reply == nullptr) return std::nullopt;
  const xcb_keysym_t* keysyms = x.xcb_get_keyboard_mapping_keysyms(reply);
  const int length = x.xcb_get_keyboard_mapping_keysyms_length(reply);
  // The keysyms come as one flat list, per_keycode entries for each keycode in turn, and the first
  // entry is the unshifted one; with min 8 and 7 per keycode, index 29 reads keysyms[203] and
  // stands for keycode 37.
  const int per_keycode = reply->keysyms_per_keycode;
  std::optional<xcb_keycode_t> found;
  // The per_keycode > 0 test keeps a reply with no keysyms per keycode from reading entry 0
  // forever; the loop stops at the first match, so the lowest such keycode wins.
  for (int index = 0; per_keycode > 0 && index * per_keycode < length && !found; ++index) {
    if (keysyms[index * per_keycode] == control_l) found = static_cast<xcb_keycode_t>(setup->min_keycode + index);
  }
  // The keysyms point into the reply, so the keycode has to be copied into found before the reply
  // is freed.
  std::free(reply);
  return found;
}

// Each seen_down call asks the server afresh, so a press is seen only if the key is down at that
// moment.
class KeymapWatch final : public LeftControlWatch {
 public:
  KeymapWatch(KeyWatchCalls calls, xcb_connection_t* connection, xcb_keycode_t keycode)
      : x_(calls), connection_(connection), keycode_(keycode) {}
  // The watch owns the connection it was given and closes it here; copying is deleted so that it
  // is closed once.
  ~KeymapWatch() override { x_.xcb_disconnect(connection_); }
  KeymapWatch(const KeymapWatch&) = delete;
  KeymapWatch& operator=(const KeymapWatch&) = delete;

  bool seen_down() override {
    xcb_query_keymap_reply_t* reply = x_.xcb_query_keymap_reply(connection_, x_.xcb_query_keymap(connection_), nullptr);
    // If the server gives no answer, the key counts as up.
    if (reply == nullptr) return false;
    // keys is a bitmap with one bit per keycode; keycode 37 is bit 5 of byte 4.
    const bool down = (reply->keys[keycode_ / 8] & (1U << (keycode_ % 8))) != 0;
    std::free(reply);
    return down;
  }

 private:
  KeyWatchCalls x_;
  xcb_connection_t* connection_;
  xcb_keycode_t keycode_;
};

}  // namespace

Result<std::unique_ptr<LeftControlWatch>> watch_left_control() {
  if (!environment_variable("DISPLAY")) return fail("no X display to watch the keyboard on");
  auto calls = load_calls();
  if (!calls) return std::unexpected(calls.error());
  // A null display name makes xcb use DISPLAY, which was checked just above.
  xcb_connection_t* connection = calls->xcb_connect(nullptr, nullptr);
  if (calls->xcb_connection_has_error(connection) != 0) {
    calls->xcb_disconnect(connection);  // xcb wants even a failed connection given back
    return fail("cannot connect to the X display {}", environment_variable("DISPLAY").value_or(""));
  }
  const auto keycode = left_control_keycode(*calls, connection);
  if (!keycode) {
    calls->xcb_disconnect(connection);
    return fail("the X keymap has no left Control key");
  }
  // From here the connection belongs to the watch.
  return std::make_unique<KeymapWatch>(*calls, connection, *keycode);
}

}  // namespace korrimand::platform
