// Typing on X11 through XTest: every key event becomes a fake key press or release on a keycode of
// the X server's current keymap (group 1, read afresh for every batch).
//
// Character keys stand for physical keys, as on Windows: the layout's answer for a character is the
// key that carries it now, named by what that position carries on the US layout (evdev keycodes,
// which every current X server uses), and typing presses that same position. Other keys and text go
// by keysym. A keysym the keymap lacks is put on a spare keycode (one with no
// symbols) for the batch and taken off again afterwards.
//
// xcb and its XTest library are opened on first use (dynamic_libraries.h), as for the window in front.

#include "platform/key_input.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/dynamic_libraries.h"
#include "platform/system.h"

namespace korrimand::platform {
namespace {

// clang-format off
#define KORRIMAND_XTEST_FUNCTIONS(F) \
  F(xcb_change_keyboard_mapping_checked) \
  F(xcb_connect) \
  F(xcb_connection_has_error) \
  F(xcb_disconnect) \
  F(xcb_get_input_focus) \
  F(xcb_get_input_focus_reply) \
  F(xcb_get_keyboard_mapping) \
  F(xcb_get_keyboard_mapping_keysyms) \
  F(xcb_get_keyboard_mapping_keysyms_length) \
  F(xcb_get_keyboard_mapping_reply) \
  F(xcb_get_setup) \
  F(xcb_poll_for_event) \
  F(xcb_query_extension) \
  F(xcb_query_extension_reply) \
  F(xcb_request_check) \
  F(xcb_test_fake_input_checked)
// clang-format on

// The functions used here, by their own names and types.
struct XTestCalls {
  KORRIMAND_XTEST_FUNCTIONS(KORRIMAND_DECLARE_FUNCTION)
};

Result<XTestCalls> load_xtest_calls() {
  const auto opened = open_libraries({"libxcb.so.1", "libxcb-xtest.so.0"});
  if (!opened) return std::unexpected(opened.error());
  const std::vector<void*>& libraries = *opened;
  XTestCalls record;
  KORRIMAND_XTEST_FUNCTIONS(KORRIMAND_RESOLVE_FUNCTION)
  return record;
}

// xcb allocates every reply and error with malloc and leaves freeing it to the caller.
struct FreeXcbReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeXcbReply>;

struct TypingSession {
  XTestCalls xcb;
  Status ready;
  xcb_connection_t* connection = nullptr;
};

Status connect_typing(TypingSession& session) {
  const XTestCalls& x = session.xcb;
  if (session.connection != nullptr) x.xcb_disconnect(session.connection);
  session.connection = nullptr;
  xcb_connection_t* connection = x.xcb_connect(nullptr, nullptr);
  if (x.xcb_connection_has_error(connection) != 0) {
    x.xcb_disconnect(connection);  // xcb wants even a failed connection given back
    return fail("cannot connect to the X display {}", environment_variable("DISPLAY").value_or(""));
  }
  constexpr std::string_view xtest = "XTEST";
  const auto cookie = x.xcb_query_extension(connection, static_cast<std::uint16_t>(xtest.size()), xtest.data());
  const XcbReply<xcb_query_extension_reply_t> reply(x.xcb_query_extension_reply(connection, cookie, nullptr));
  if (!reply || reply->present == 0) {
    x.xcb_disconnect(connection);
    return fail("the X server has no XTEST extension");
  }
  session.connection = connection;
  return {};
}

TypingSession& typing_session() {
  static TypingSession session = [] {
    TypingSession opened;
    opened.ready = [&]() -> Status {
      if (!environment_variable("DISPLAY")) return fail("DISPLAY is not set");
      auto calls = load_xtest_calls();
      if (!calls) return std::unexpected(calls.error());
      opened.xcb = *calls;
      return connect_typing(opened);
    }();
    return opened;
  }();
  return session;
}

std::mutex typing_lock;  // one connection, and replies read in request order

// The session with a working connection. The caller holds typing_lock.
Result<const TypingSession*> connected_typing_session() {
  TypingSession& session = typing_session();
  if (!session.ready) return fail("typing needs an X11 display; {}", session.ready.error().render());
  const bool broken = session.connection == nullptr || session.xcb.xcb_connection_has_error(session.connection) != 0;
  if (broken) {
    if (Status again = connect_typing(session); !again) {
      return fail("typing needs an X11 display; {}", again.error().render());
    }
  }
  return &session;
}

// The core keymap: per keycode its keysyms, column 0 unshifted and column 1 shifted in group 1.
struct Keymap {
  xcb_keycode_t first = 0;
  std::size_t per_keycode = 0;
  std::vector<xcb_keysym_t> keysyms;

  std::size_t keycode_count() const { return per_keycode == 0 ? 0 : keysyms.size() / per_keycode; }
  xcb_keysym_t at(std::size_t index, std::size_t column) const {
    return column < per_keycode ? keysyms[index * per_keycode + column] : XCB_NO_SYMBOL;
  }
};

Result<Keymap> read_keymap(const TypingSession& session) {
  const XTestCalls& x = session.xcb;
  const xcb_setup_t* setup = x.xcb_get_setup(session.connection);
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  const auto cookie = x.xcb_get_keyboard_mapping(session.connection, setup->min_keycode, count);
  const XcbReply<xcb_get_keyboard_mapping_reply_t> reply(
      x.xcb_get_keyboard_mapping_reply(session.connection, cookie, nullptr));
  if (!reply) return fail("cannot read the keymap of the X display");
  const xcb_keysym_t* keysyms = x.xcb_get_keyboard_mapping_keysyms(reply.get());
  const int length = x.xcb_get_keyboard_mapping_keysyms_length(reply.get());
  return Keymap{setup->min_keycode, reply->keysyms_per_keycode,
                std::vector<xcb_keysym_t>(keysyms, keysyms + std::max(length, 0))};
}

struct KeyPlace {
  xcb_keycode_t keycode = 0;
  bool shifted = false;
};

// The first keycode with the keysym unshifted or shifted in group 1, as VkKeyScanW's first match.
std::optional<KeyPlace> find_keysym(const Keymap& keymap, xcb_keysym_t keysym) {
  for (std::size_t index = 0; index < keymap.keycode_count(); ++index) {
    for (const std::size_t column : {0u, 1u}) {
      if (keymap.at(index, column) == keysym) {
        return KeyPlace{static_cast<xcb_keycode_t>(keymap.first + index), column == 1};
      }
    }
  }
  return std::nullopt;
}

std::vector<xcb_keycode_t> spare_keycodes(const Keymap& keymap) {
  std::vector<xcb_keycode_t> spare;
  for (std::size_t index = 0; index < keymap.keycode_count(); ++index) {
    bool empty = true;
    for (std::size_t column = 0; column < keymap.per_keycode; ++column) empty = empty && keymap.at(index, column) == 0;
    if (empty) spare.push_back(static_cast<xcb_keycode_t>(keymap.first + index));
  }
  return spare;
}

// The character keys by their evdev keycode (the position on the keyboard).
constexpr std::array<std::pair<xcb_keycode_t, Key>, 49> positions{{
    {10, Key::digit_1},   {11, Key::digit_2},       {12, Key::digit_3},  {13, Key::digit_4},   {14, Key::digit_5},
    {15, Key::digit_6},   {16, Key::digit_7},       {17, Key::digit_8},  {18, Key::digit_9},   {19, Key::digit_0},
    {20, Key::minus},     {21, Key::equals},        {24, Key::q},        {25, Key::w},         {26, Key::e},
    {27, Key::r},         {28, Key::t},             {29, Key::y},        {30, Key::u},         {31, Key::i},
    {32, Key::o},         {33, Key::p},             {34, Key::left_bracket}, {35, Key::right_bracket}, {38, Key::a},
    {39, Key::s},         {40, Key::d},             {41, Key::f},        {42, Key::g},         {43, Key::h},
    {44, Key::j},         {45, Key::k},             {46, Key::l},        {47, Key::semicolon}, {48, Key::apostrophe},
    {49, Key::grave},     {51, Key::backslash},     {52, Key::z},        {53, Key::x},         {54, Key::c},
    {55, Key::v},         {56, Key::b},             {57, Key::n},        {58, Key::m},         {59, Key::comma},
    {60, Key::period},    {61, Key::slash},         {65, Key::space},    {94, Key::iso_extra},
}};

// Keysyms of the other keys (X11/keysymdef.h); the layout-specific ones have none.
std::optional<xcb_keysym_t> keysym_of_key(Key key) {
  if (const auto function = key_offset(key, Key::f1, 24)) return static_cast<xcb_keysym_t>(0xFFBE + *function);
  if (const auto pad = key_offset(key, Key::numpad_0, 10)) return static_cast<xcb_keysym_t>(0xFFB0 + *pad);
  static constexpr std::array<std::pair<Key, xcb_keysym_t>, 25> named{{
      {Key::backspace, 0xFF08}, {Key::tab, 0xFF09},      {Key::enter, 0xFF0D},    {Key::shift, 0xFFE1},
      {Key::control, 0xFFE3},   {Key::alt, 0xFFE9},      {Key::escape, 0xFF1B},   {Key::page_up, 0xFF55},
      {Key::page_down, 0xFF56}, {Key::end, 0xFF57},      {Key::home, 0xFF50},     {Key::left, 0xFF51},
      {Key::up, 0xFF52},        {Key::right, 0xFF53},    {Key::down, 0xFF54},     {Key::insert, 0xFF63},
      {Key::delete_key, 0xFFFF}, {Key::left_gui, 0xFFEB}, {Key::space, 0x20},
      {Key::numpad_multiply, 0xFFAA}, {Key::numpad_add, 0xFFAB}, {Key::numpad_separator, 0xFFAC},
      {Key::numpad_subtract, 0xFFAD}, {Key::numpad_decimal, 0xFFAE}, {Key::numpad_divide, 0xFFAF},
  }};
  for (const auto& [named_key, keysym] : named) {
    if (named_key == key) return keysym;
  }
  return std::nullopt;
}

// Latin-1 characters are their own keysyms, control characters the function keys that type them,
// everything else the Unicode keysym 0x01000000 + code point.
xcb_keysym_t keysym_of_character(char32_t character) {
  if (character == 0x08 || character == 0x09 || character == 0x0A || character == 0x0D || character == 0x1B) {
    return 0xFF00 | character;
  }
  if (character == 0x7F) return 0xFFFF;
  if ((character >= 0x20 && character < 0x7F) || (character >= 0xA0 && character <= 0xFF)) return character;
  return 0x01000000 | character;
}

constexpr xcb_keysym_t shift_keysym = 0xFFE1;

// One fake key event: on a known keycode, or on whatever key carries the keysym.
struct FakeKey {
  xcb_keycode_t keycode = 0;  ///< 0: found by keysym
  xcb_keysym_t keysym = 0;
  bool up = false;
  std::size_t source = 0;  ///< the key events done before it: the index of the first it comes from
};

void add_press(std::vector<FakeKey>& keys, xcb_keysym_t keysym, std::size_t source) {
  keys.push_back(FakeKey{0, keysym, false, source});
  keys.push_back(FakeKey{0, keysym, true, source});
}

// Text units come as down/up pairs; a surrogate pair is one character, typed at its low half.
std::vector<FakeKey> fake_keys_of(std::span<const KeyEvent> events) {
  std::vector<FakeKey> keys;
  char16_t high = 0;
  std::size_t high_at = 0;
  for (std::size_t index = 0; index < events.size(); ++index) {
    const KeyEvent& event = events[index];
    if (event.key != Key::none) {
      const auto position = std::ranges::find(positions, event.key, &std::pair<xcb_keycode_t, Key>::second);
      if (position != positions.end()) {
        keys.push_back(FakeKey{position->first, 0, event.up, index});
      } else {
        keys.push_back(FakeKey{0, keysym_of_key(event.key).value_or(0), event.up, index});
      }
      continue;
    }
    if (event.up) continue;  // the press below releases the key at once
    const char16_t unit = event.unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high = unit;
      high_at = index;
      continue;
    }
    char32_t character = unit;
    std::size_t first_event = index;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      character = high != 0 ? 0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00) : U'\uFFFD';
      if (high != 0) first_event = high_at;
    }
    high = 0;
    add_press(keys, keysym_of_character(character), first_event);
  }
  return keys;
}

// Keys on keycodes; keysyms the keymap lacks go on spare keycodes.
struct Plan {
  std::vector<std::pair<xcb_keycode_t, bool>> presses;  ///< keycode, up
  std::vector<std::size_t> sources;
  std::map<xcb_keysym_t, xcb_keycode_t> borrowed;
  std::size_t planned = 0;  ///< how many of the keys it covers
};

// Plans from the first key on, ending early where the spare keys run out and no key is held, so a
// text with more characters the keymap lacks than it has spare keys goes in several rounds.
Result<Plan> plan_keys(std::span<const FakeKey> keys, const Keymap& keymap) {
  Plan plan;
  const auto spare = spare_keycodes(keymap);
  const auto shift = find_keysym(keymap, shift_keysym);
  const auto add = [&](xcb_keycode_t keycode, bool up, std::size_t source) {
    plan.presses.emplace_back(keycode, up);
    plan.sources.push_back(source);
  };
  int held = 0;
  for (; plan.planned < keys.size(); ++plan.planned) {
    const FakeKey& key = keys[plan.planned];
    held += key.up ? -1 : 1;
    if (key.keycode != 0) {
      add(key.keycode, key.up, key.source);
      continue;
    }
    if (key.keysym == 0) return fail("no X keysym for a key of the list");
    const auto place = find_keysym(keymap, key.keysym);
    if (place && (!place->shifted || shift)) {
      // A character on a shifted level is typed with Shift around it.
      if (place->shifted && !key.up) add(shift->keycode, false, key.source);
      add(place->keycode, key.up, key.source);
      if (place->shifted && key.up) add(shift->keycode, true, key.source);
      continue;
    }
    if (!plan.borrowed.contains(key.keysym) && plan.borrowed.size() == spare.size()) {
      if (held == 1 && !plan.presses.empty()) break;
      return fail("the X keymap has no spare key for keysym {:#x}", key.keysym);
    }
    const auto borrowed = plan.borrowed.try_emplace(key.keysym, spare[plan.borrowed.size()]).first;
    add(borrowed->second, key.up, key.source);
  }
  return plan;
}

Status map_keysym(const TypingSession& session, xcb_keycode_t keycode, xcb_keysym_t keysym) {
  const XTestCalls& x = session.xcb;
  const std::array<xcb_keysym_t, 2> both_levels{keysym, keysym};
  const XcbReply<xcb_generic_error_t> error(x.xcb_request_check(
      session.connection, x.xcb_change_keyboard_mapping_checked(session.connection, 1, keycode, 2, both_levels.data())));
  if (error) return fail("the X server refused to change key {} (error {})", keycode, error->error_code);
  return {};
}

// How long a borrowed key keeps its keysym after the last press: clients look the keysym up when
// they read the event, which may be a little after the server delivered it.
constexpr std::chrono::milliseconds borrowed_key_hold{100};

// The number of presses the server took before the first it refused.
std::size_t press_keys(const TypingSession& session, const Plan& plan) {
  const XTestCalls& x = session.xcb;
  std::vector<xcb_void_cookie_t> cookies;
  for (const auto& [keycode, up] : plan.presses) {
    cookies.push_back(x.xcb_test_fake_input_checked(session.connection, up ? XCB_KEY_RELEASE : XCB_KEY_PRESS, keycode,
                                                   XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0));
  }
  for (std::size_t index = 0; index < cookies.size(); ++index) {
    const XcbReply<xcb_generic_error_t> error(x.xcb_request_check(session.connection, cookies[index]));
    if (error || x.xcb_connection_has_error(session.connection) != 0) return index;
  }
  return cookies.size();
}

// Presses the keys of one plan; the result is how many of them the server took.
Result<std::size_t> press_planned(const TypingSession& session, const Plan& plan) {
  Status mapped;
  for (const auto& [keysym, keycode] : plan.borrowed) {
    mapped = map_keysym(session, keycode, keysym);
    if (!mapped) break;
  }
  const std::size_t pressed = mapped ? press_keys(session, plan) : 0;
  if (!plan.borrowed.empty()) {
    if (mapped) std::this_thread::sleep_for(borrowed_key_hold);
    // Spare keys had no symbols, so clearing one that was never mapped changes nothing.
    for (const auto& [keysym, keycode] : plan.borrowed) (void)map_keysym(session, keycode, XCB_NO_SYMBOL);
  }
  // The mapping changes come back to this connection as events too; nobody here reads them.
  while (auto* event = session.xcb.xcb_poll_for_event(session.connection)) std::free(event);
  if (!mapped) return std::unexpected(mapped.error());
  return pressed;
}

// Presses the keys; the result is how many key events (by source) the server took.
Result<std::size_t> inject(const TypingSession& session, const std::vector<FakeKey>& keys, std::size_t event_count) {
  for (std::size_t done = 0; done < keys.size();) {
    const auto keymap = read_keymap(session);
    if (!keymap) return std::unexpected(keymap.error());
    const auto plan = plan_keys(std::span(keys).subspan(done), *keymap);
    if (!plan) return std::unexpected(plan.error());
    const auto pressed = press_planned(session, *plan);
    if (!pressed) return std::unexpected(pressed.error());
    if (*pressed < plan->presses.size()) return plan->sources[*pressed];
    done += plan->planned;
  }
  return event_count;
}

}  // namespace

Status send_inputs(std::span<const KeyEvent> events, std::string_view label) {
  if (events.empty()) return {};
  const std::lock_guard guard(typing_lock);
  const auto session = connected_typing_session();
  if (!session) return std::unexpected(session.error());
  const auto injected = inject(**session, fake_keys_of(events), events.size());
  if (!injected) return std::unexpected(injected.error());
  if (*injected < events.size()) {
    return fail("{} {} of {} key events - is the focused window elevated?", label, *injected, events.size());
  }
  return {};
}

Result<std::optional<LayoutKey>> layout_key_for(char16_t character) {
  const std::lock_guard guard(typing_lock);
  const auto session = connected_typing_session();
  if (!session) return std::unexpected(session.error());
  const auto keymap = read_keymap(**session);
  if (!keymap) return std::unexpected(keymap.error());
  const auto place = find_keysym(*keymap, keysym_of_character(character));
  if (!place) return std::optional<LayoutKey>{};
  const auto position = std::ranges::find(positions, place->keycode, &std::pair<xcb_keycode_t, Key>::first);
  if (position == positions.end()) return std::optional<LayoutKey>{};
  return LayoutKey{position->second, place->shifted};
}

Status press_media_key(MediaKey key) {
  // XF86keysym.h
  static constexpr std::array<xcb_keysym_t, 7> keysyms{0x1008FF14, 0x1008FF17, 0x1008FF16, 0x1008FF15,
                                                       0x1008FF12, 0x1008FF13, 0x1008FF11};
  std::vector<FakeKey> keys;
  add_press(keys, keysyms[static_cast<std::size_t>(key)], 0);
  const std::lock_guard guard(typing_lock);
  const auto session = connected_typing_session();
  if (!session) return std::unexpected(session.error());
  const auto injected = inject(**session, keys, 1);
  if (!injected) return std::unexpected(injected.error());
  if (*injected == 0) return fail("the X server did not take the media key");
  return {};
}

}  // namespace korrimand::platform
