/*
 * Records keys sent to a window of its own on an X display. The constructor maps and focuses the
 * window, reads the keymap and starts read_events on a thread. That thread turns key events into
 * names, characters and press times under mutex_, and rereads keymap_ on a mapping change. stop
 * sends the window a message that ends the thread after all earlier events; keys, text and
 * keymap_restored call it first.
 */
#include "support/key_recorder_posix.h"

#include <fmt/format.h>

#include <cstdlib>
#include <utility>

#include "base/utf8.h"

namespace korrimand::test {
namespace {

template <typename Reply>
struct Freed {
  Reply* reply;
  ~Freed() { std::free(reply); }
};

constexpr std::uint16_t shift_mask = XCB_MOD_MASK_SHIFT;

}  // namespace

std::string keysym_name(xcb_keysym_t keysym) {
  // Printable ASCII keysyms equal their character, so 0x63 gives "c". 0xFFBE upward count as F
  // keys, with 0xFFC2 giving "F5". Others not in the table come out as hex, such as "0x1234".
  if (keysym >= 0x21 && keysym <= 0x7E) return std::string(1, static_cast<char>(keysym));
  if (keysym >= 0xFFBE && keysym <= 0xFFD5) return "F" + std::to_string(keysym - 0xFFBE + 1);
  const std::pair<xcb_keysym_t, const char*> names[] = {
      {0xFFE1, "Shift_L"},        {0xFFE3, "Control_L"},        {0xFFE9, "Alt_L"},
      {0xFFEB, "Super_L"},        {0xFF0D, "Return"},           {0xFF1B, "Escape"},
      {0xFF55, "Prior"},          {0xFF51, "Left"},             {0x20, "space"},
      {0x1008FF14, "XF86AudioPlay"}, {0x1008FF17, "XF86AudioNext"}, {0x1008FF16, "XF86AudioPrev"},
      {0x1008FF15, "XF86AudioStop"}, {0x1008FF12, "XF86AudioMute"}, {0x1008FF13, "XF86AudioRaiseVolume"},
      {0x1008FF11, "XF86AudioLowerVolume"},
  };
  for (const auto& [known, name] : names) {
    if (known == keysym) return name;
  }
  return fmt::format("{:#x}", keysym);
}

std::string typed_character(xcb_keysym_t keysym) {
  char32_t character = 0;
  // Return and Tab give control characters, and Latin-1 keysyms equal their code points.
  // 0x01000000 plus a code point carries any other Unicode character: 0x010020AC becomes U+20AC,
  // three UTF-8 bytes.
  if (keysym == 0xFF0D) character = U'\n';
  else if (keysym == 0xFF09) character = U'\t';
  else if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) character = keysym;
  else if ((keysym & 0xFF000000) == 0x01000000) character = keysym & 0xFFFFFF;
  else return {};
  std::string utf8;
  append_utf8(utf8, character);
  return utf8;
}

KeyRecorder::KeyRecorder(const std::string& display) {
  connection_ = xcb_connect(display.c_str(), nullptr);
  // On a failed connection nothing else is set up, so no reader thread runs and stop returns at
  // once.
  if (!connected()) return;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  window_ = xcb_generate_id(connection_);
  const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  xcb_map_window(connection_, window_);
  // Each settle is a round trip, so the map is done before focus is set, and the focus is in place
  // before the keymap is read and the test types.
  settle();
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
  settle();
  keymap_ = read_keymap();
  initial_keymap_ = keymap_;
  reader_ = std::thread([this] { read_events(); });
}

KeyRecorder::~KeyRecorder() {
  stop();
  xcb_disconnect(connection_);
}

bool KeyRecorder::connected() const { return xcb_connection_has_error(connection_) == 0; }

std::string KeyRecorder::keys_so_far() const {
  std::lock_guard lock(mutex_);
  return keys_;
}

std::string KeyRecorder::text_so_far() const {
  std::lock_guard lock(mutex_);
  return text_;
}

std::vector<KeyRecorder::Clock::time_point> KeyRecorder::press_times() const {
  std::lock_guard lock(mutex_);
  return press_times_;
}

std::string KeyRecorder::keys() {
  stop();
  return keys_so_far();
}

std::string KeyRecorder::text() {
  stop();
  return text_so_far();
}

bool KeyRecorder::keymap_restored() {
  stop();
  return read_keymap() == initial_keymap_;
}

xcb_keysym_t KeyRecorder::Keymap::at(xcb_keycode_t keycode, std::size_t column) const {
  // Column 0 is the plain keysym and 1 the shifted one. With first 8 and 7 per keycode, keycode 38
  // column 1 is index 30 * 7 + 1 = 211. A keycode below first wraps to a huge index, so anything
  // outside the table gives 0.
  const std::size_t index = (keycode - first) * per_keycode + column;
  return column < per_keycode && index < keysyms.size() ? keysyms[index] : 0;
}

void KeyRecorder::settle() const {
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

KeyRecorder::Keymap KeyRecorder::read_keymap() const {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const Freed<xcb_get_keyboard_mapping_reply_t> reply{xcb_get_keyboard_mapping_reply(
      connection_,
      xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                               static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
      nullptr)};
  // With no reply the keymap is empty, and at() gives 0 for every key.
  if (reply.reply == nullptr) return {};
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.reply);
  return Keymap{setup->min_keycode, reply.reply->keysyms_per_keycode,
                std::vector<xcb_keysym_t>(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.reply))};
}

void KeyRecorder::read_events() {
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
    const Freed<xcb_generic_event_t> owned{event};
    // The top bit marks events sent by a client, as the stop message is, so it is masked off
    // before comparing types.
    const auto type = event->response_type & 0x7F;
    if (type == XCB_CLIENT_MESSAGE) return;
    if (type == XCB_MAPPING_NOTIFY) keymap_ = read_keymap();
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) record(*reinterpret_cast<xcb_key_press_event_t*>(event));
  }
}

void KeyRecorder::record(const xcb_key_press_event_t& key) {
  const auto arrived = Clock::now();
  const bool press = (key.response_type & 0x7F) == XCB_KEY_PRESS;
  const xcb_keysym_t base = keymap_.at(key.detail, 0);
  std::lock_guard lock(mutex_);
  if (!keys_.empty()) keys_ += ' ';
  // Keys are named by their plain keysym even with Shift held: Shift then a gives "+Shift_L +a",
  // while text_ gets "A" when column 1 holds it.
  keys_ += (press ? "+" : "-") + keysym_name(base);
  if (!press) return;
  press_times_.push_back(arrived);
  const xcb_keysym_t shifted = keymap_.at(key.detail, 1);
  text_ += typed_character((key.state & shift_mask) != 0 && shifted != 0 ? shifted : base);
}

// Ends the reader after every key the server has sent so far: a message to the window itself
// arrives after them.
void KeyRecorder::stop() {
  // A second call finds the thread already joined and returns.
  if (!reader_.joinable()) return;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window_;
  xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  // Without the flush the message could stay in the output buffer, and the join would wait
  // forever.
  xcb_flush(connection_);
  reader_.join();
}

}  // namespace korrimand::test
