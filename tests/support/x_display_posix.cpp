/*
 * Gives tests an X display to act on. VirtualDisplay runs Xvfb and learns the display number Xvfb
 * chose, and FakeWindowManager does a window manager's work over its own xcb connection.
 * ManagedDisplay starts the server before connecting the manager. Most manager calls end with
 * settle, so the server has carried out the requests before the test looks at their effect.
 */
#include "support/x_display_posix.h"

#include <xcb/xtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace korrimand::test {

bool xvfb_installed() { return access("/usr/bin/Xvfb", X_OK) == 0; }

std::string ManagedDisplay::start() {
  screen = std::make_unique<VirtualDisplay>();
  // An empty name means Xvfb never reported its number, so no connection is attempted.
  if (screen->name().empty()) return "Xvfb did not start";
  if (!wm.connect(screen->name())) return "could not connect to " + screen->name();
  return {};
}

xcb_window_t ManagedDisplay::own_window(const std::string& title) const {
  return wm.open_window(title, static_cast<std::uint32_t>(getpid()));
}

namespace {

// Mesa's software driver is loaded with a window's display connection and unloaded with it, taking
// along the only pointers to some of its allocations; the sanitizers' leak check at exit would count
// those as the test's. Kept loaded, they stay reachable.
void keep_software_opengl_loaded() {
  // Static, so the library is opened once per process; RTLD_NODELETE keeps it mapped after its
  // other users close it.
  static void* const driver = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  static_cast<void>(driver);
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  keep_software_opengl_loaded();
  // Xvfb takes a free display number itself and writes it down once it listens. A number picked
  // here could be picked by a test starting at the same moment too, whose Xvfb would then fail
  // and leave it on this one's server, which goes away with this test.
  static int started = 0;
  // The pid and a per-process counter give each display its own file, so two displays in one
  // process, or two test processes, never share one.
  const auto number_file = std::filesystem::temp_directory_path() /
                           ("korrimand-xvfb-" + std::to_string(getpid()) + "-" + std::to_string(++started));
  std::filesystem::remove(number_file);
  server_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{
      "/bin/sh", "-c", "exec /usr/bin/Xvfb -displayfd 3 -nolisten tcp -noreset 3>\"$0\"", number_file.string()});
  // Up to 200 tries of 25 ms, only while Xvfb runs. The trailing newline shows the number is
  // complete, so "17\n" becomes ":17"; if it never comes, name_ stays empty.
  for (int tries = 0; tries < 200 && server_->running(); ++tries) {
    const auto written = slurp(number_file);
    if (written && written->ends_with('\n')) {
      name_ = ":" + written->substr(0, written->size() - 1);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::filesystem::remove(number_file);
}

FakeWindowManager::~FakeWindowManager() {
  if (connection != nullptr) xcb_disconnect(connection);
}

bool FakeWindowManager::connect(const std::string& display) {
  int screen = 0;
  connection = xcb_connect(display.c_str(), &screen);
  // xcb_connect returns a connection object even on failure, and the destructor still disconnects
  // it.
  if (xcb_connection_has_error(connection) != 0) return false;
  // The root of the first screen in the setup is used for every window and root property.
  root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  return true;
}

xcb_atom_t FakeWindowManager::atom(const char* name) const {
  // only_if_exists is 0, so an unknown name is created; a failed reply yields XCB_ATOM_NONE.
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return value;
}

void FakeWindowManager::set_text(xcb_window_t window, const char* property, xcb_atom_t type,
                                 const std::string& text) const {
  // Format 8 with the byte count as length, replacing any earlier value.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(property), type, 8,
                      static_cast<std::uint32_t>(text.size()), text.data());
}

void FakeWindowManager::set_numbers(xcb_window_t window, const char* property, xcb_atom_t type,
                                    const std::vector<std::uint32_t>& numbers) const {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(property), type, 32,
                      static_cast<std::uint32_t>(numbers.size()), numbers.data());
}

xcb_window_t FakeWindowManager::create_window(bool mapped) const {
  const xcb_window_t window = xcb_generate_id(connection);
  // A 100×100 input-output window at the root's origin, with no border and no attributes.
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  if (mapped) xcb_map_window(connection, window);
  return window;
}

xcb_window_t FakeWindowManager::open_window(const std::string& title, std::uint32_t pid) const {
  const xcb_window_t window = create_window(true);
  set_text(window, "_NET_WM_NAME", atom("UTF8_STRING"), title);
  set_numbers(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, {pid});
  return window;
}

void FakeWindowManager::activate(xcb_window_t window) const {
  set_numbers(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {window});
  settle();
}

void FakeWindowManager::settle() const {
  // Any reply makes the server process every earlier request on this connection first; the focus
  // reply itself is discarded.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

xcb_window_t FakeWindowManager::find_window(const std::string& title) const {
  xcb_window_t found = XCB_WINDOW_NONE;
  auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
  if (tree == nullptr) return found;
  const auto* children = xcb_query_tree_children(tree);
  // Only direct children of the root are searched, stopping at the first match. WM_NAME is read up
  // to 256 32-bit units, so a longer title never matches.
  for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
    auto* name = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
    if (name == nullptr) continue;
    const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                           static_cast<std::size_t>(xcb_get_property_value_length(name)));
    if (text == title) found = children[i];
    std::free(name);
  }
  std::free(tree);
  return found;
}

void FakeWindowManager::focus(xcb_window_t window) const {
  // With POINTER_ROOT as the revert target, focus goes back to the pointer's root if the focused
  // window disappears.
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window == XCB_WINDOW_NONE ? XCB_NONE : window,
                      XCB_CURRENT_TIME);
  settle();
}

void FakeWindowManager::move_pointer(xcb_window_t window, int x, int y) const {
  // Converted to root coordinates because the faked motion is absolute on the root; x and y must
  // fit in 16 bits.
  auto* where = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, window, root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
      nullptr);
  if (where == nullptr) return;
  xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, where->dst_x, where->dst_y, 0);
  std::free(where);
  settle();
}

void FakeWindowManager::left_button(bool down) const {
  xcb_test_fake_input(connection, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  settle();
}

void type_on_keys_of_their_own(xcb_connection_t* connection, std::u32string_view text) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_keycode_t first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  auto* mapping = xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, first, static_cast<std::uint8_t>(count)), nullptr);
  if (mapping == nullptr) return;
  const int per_key = mapping->keysyms_per_keycode;
  const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
  std::vector<xcb_keycode_t> spare;
  // A spare key is one whose every keysym column is zero.
  for (int key = 0; key < count; ++key) {
    bool empty = true;
    for (int column = 0; column < per_key; ++column) empty = empty && symbols[key * per_key + column] == 0;
    if (empty) spare.push_back(static_cast<xcb_keycode_t>(first + key));
  }
  std::map<char32_t, xcb_keycode_t> keys;
  for (const char32_t character : text) {
    // Each distinct character gets the next spare key in order of first appearance. Once the
    // spares run out, later new characters get none and are not typed.
    if (keys.contains(character) || keys.size() == spare.size()) continue;
    const xcb_keycode_t key = spare[keys.size()];
    keys[character] = key;
    // Latin-1 keysyms are the characters' own numbers; the others are 0x01000000 plus the number.
    const xcb_keysym_t keysym = character < 0x100 ? character : 0x01000000 | character;
    // The same keysym fills every column, so the character comes out whatever the Shift or group
    // state.
    const std::vector<xcb_keysym_t> row(static_cast<std::size_t>(per_key), keysym);
    xcb_change_keyboard_mapping(connection, 1, key, static_cast<std::uint8_t>(per_key), row.data());
  }
  std::free(mapping);
  // This round trip makes the server finish every remapping before the first key is faked.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  for (const char32_t character : text) {
    const auto key = keys.find(character);
    if (key == keys.end()) continue;
    xcb_test_fake_input(connection, XCB_KEY_PRESS, key->second, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, key->second, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

std::unique_ptr<BackgroundProcess> run_program_named(const std::filesystem::path& folder, const std::string& name) {
  const auto image = folder / name;
  // The copy makes /proc/PID/exe end in `name`; an existing file of that name is overwritten.
  std::filesystem::copy_file("/bin/sleep", image, std::filesystem::copy_options::overwrite_existing);
  return std::make_unique<BackgroundProcess>(std::vector<std::string>{image.string(), "600"});
}

}  // namespace korrimand::test
