// The user's layout is the X server's current XKB keymap and group; the US layout is compiled
// locally by xkbcommon from the system's XKB data.
//
// xcb and xkbcommon are opened on first use instead of being linked: only chord translation needs
// them, and loading them (eight libraries in all) nearly doubled the start-up of every verb.

#include "platform/keyboard_layout.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/posix/dynamic_libraries.h"
#include "platform/system.h"

namespace korrimand::platform {
namespace {

// clang-format off
#define KORRIMAND_XKB_FUNCTIONS(F) \
  F(xcb_connect) \
  F(xcb_connection_has_error) \
  F(xcb_disconnect) \
  F(xkb_context_new) \
  F(xkb_keymap_key_get_mods_for_level) \
  F(xkb_keymap_key_get_syms_by_level) \
  F(xkb_keymap_max_keycode) \
  F(xkb_keymap_min_keycode) \
  F(xkb_keymap_mod_get_index) \
  F(xkb_keymap_new_from_names) \
  F(xkb_keymap_num_layouts_for_key) \
  F(xkb_keymap_num_levels_for_key) \
  F(xkb_keysym_to_utf32) \
  F(xkb_state_serialize_layout) \
  F(xkb_state_unref) \
  F(xkb_utf32_to_keysym) \
  F(xkb_x11_get_core_keyboard_device_id) \
  F(xkb_x11_keymap_new_from_device) \
  F(xkb_x11_setup_xkb_extension) \
  F(xkb_x11_state_new_from_device)
// clang-format on

// The functions used here, by their own names and types.
struct Xkb {
  // The fields are the library functions used in this file, under their own names and types;
  // Layouts keeps the record so that later lookups can call through it.
  KORRIMAND_XKB_FUNCTIONS(KORRIMAND_DECLARE_FUNCTION)
};

// All three libraries must open before any function is resolved; if one fails, its error is passed
// on.
Result<Xkb> load_xkb() {
  const auto opened = open_libraries({"libxcb.so.1", "libxkbcommon.so.0", "libxkbcommon-x11.so.0"});
  if (!opened) return std::unexpected(opened.error());
  const std::vector<void*>& libraries = *opened;
  Xkb record;
  KORRIMAND_XKB_FUNCTIONS(KORRIMAND_RESOLVE_FUNCTION)
  return record;
}

// What read_layouts leaves behind, shared by every lookup: readable says whether the reading
// finished, and after a failure the fields past the failing step stay at their defaults.
struct Layouts {
  Xkb xkb;
  xkb_context* context = nullptr;
  xkb_keymap* user = nullptr;
  xkb_layout_index_t user_group = 0;
  xkb_keymap* us = nullptr;
  Status readable;
};

Status read_layouts(Layouts& layouts) {
  if (!environment_variable("DISPLAY")) return fail("no X display");
  auto loaded = load_xkb();
  if (!loaded) return std::unexpected(loaded.error());
  layouts.xkb = *loaded;
  const Xkb& x = layouts.xkb;
  int screen = 0;
  xcb_connection_t* connection = x.xcb_connect(nullptr, &screen);
  // The connection is closed on every return, the successful one included; the keymap read from it
  // goes on being used after that.
  const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(connection, x.xcb_disconnect);
  if (x.xcb_connection_has_error(connection) != 0) return fail("cannot connect to the X display");
  // The null out-parameters mean the versions the server actually has are not asked for.
  if (x.xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 0) {
    return fail("the X display has no XKB extension");
  }
  layouts.context = x.xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (layouts.context == nullptr) return fail("cannot start xkbcommon");
  const std::int32_t device = x.xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) return fail("the X display has no core keyboard");
  layouts.user = x.xkb_x11_keymap_new_from_device(layouts.context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (layouts.user == nullptr) return fail("cannot read the keyboard layout of the X display");
  // The state is read only for the effective group; if there is none, user_group stays 0.
  xkb_state* state = x.xkb_x11_state_new_from_device(layouts.user, connection, device);
  if (state != nullptr) {
    layouts.user_group = x.xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    x.xkb_state_unref(state);
  }
  // The rules are evdev, the model pc105 and the layout us, with an empty variant and empty
  // options.
  const xkb_rule_names us_names{"evdev", "pc105", "us", "", ""};
  layouts.us = x.xkb_keymap_new_from_names(layouts.context, &us_names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (layouts.us == nullptr) return fail("cannot compile the US layout (is xkb-data installed?)");
  return {};
}

const Layouts& layouts() {
  // A function-local static is built once, on the first call; a failed read is cached as well and
  // is never tried again.
  static const Layouts loaded = [] {
    Layouts result;
    result.readable = read_layouts(result);
    return result;
  }();
  return loaded;
}

struct KeyPosition {
  xkb_keycode_t keycode = 0;
  bool shifted = false;
};

// The first key and level of the user's group that produce the keysym without Ctrl, Alt or AltGr.
std::optional<KeyPosition> find_key(const Xkb& x, xkb_keymap* keymap, xkb_layout_index_t group, xkb_keysym_t wanted) {
  // The mask of Shift alone, built from Shift's index in this keymap.
  const xkb_mod_mask_t shift = 1u << x.xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
  const xkb_keycode_t last = x.xkb_keymap_max_keycode(keymap);
  for (xkb_keycode_t keycode = x.xkb_keymap_min_keycode(keymap); keycode <= last; ++keycode) {
    const xkb_layout_index_t layout_count = x.xkb_keymap_num_layouts_for_key(keymap, keycode);
    if (layout_count == 0) continue;
    // A key with fewer layouts than the user's group falls back to its first; with group 1 and a
    // key that has only one layout, layout 0 is read.
    const xkb_layout_index_t layout = group < layout_count ? group : 0;
    const xkb_level_index_t levels = x.xkb_keymap_num_levels_for_key(keymap, keycode, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* syms = nullptr;
      // Only levels that give exactly one keysym, and that keysym the wanted one, are considered.
      if (x.xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms) != 1 || syms[0] != wanted) continue;
      xkb_mod_mask_t masks[8];
      // At most eight of the modifier masks that reach this level are asked for.
      const std::size_t mask_count = x.xkb_keymap_key_get_mods_for_level(keymap, keycode, layout, level, masks, 8);
      for (std::size_t index = 0; index < mask_count; ++index) {
        // A mask that holds nothing but Shift is accepted: the empty mask gives an unshifted key,
        // Shift alone a shifted one, and Shift together with any other modifier is passed over.
        if ((masks[index] & ~shift) == 0) return KeyPosition{keycode, masks[index] != 0};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

Status keyboard_layout_readable() {
  // Reading the layouts on first use, this reports whether that reading worked.
  return layouts().readable;
}

// A character is found on the user's layout, and the same keycode, that is the same physical key,
// is then read on the US layout.
std::optional<UsKey> us_key_for(char character) {
  static std::mutex lock;  // xkbcommon keymaps are not documented as safe for concurrent reads
  const std::lock_guard guard(lock);
  const Layouts& loaded = layouts();
  if (!loaded.readable) return std::nullopt;
  const Xkb& x = loaded.xkb;
  const auto position =
      find_key(x, loaded.user, loaded.user_group, x.xkb_utf32_to_keysym(static_cast<std::uint32_t>(character)));
  if (!position) return std::nullopt;
  const xkb_keysym_t* syms = nullptr;
  // The US side is read from its first layout at its first level, the unshifted one.
  if (x.xkb_keymap_key_get_syms_by_level(loaded.us, position->keycode, 0, 0, &syms) != 1) return std::nullopt;
  const std::uint32_t us = x.xkb_keysym_to_utf32(syms[0]);
  // Only printable ASCII other than space gets through, 0x21 to 0x7E, so space and control
  // characters give no key.
  if (us < 0x21 || us > 0x7E) return std::nullopt;
  char result = static_cast<char>(us);
  // A capital letter is brought down to lowercase, so that only the shifted flag from the user's
  // layout carries Shift.
  if (result >= 'A' && result <= 'Z') result = static_cast<char>(result - 'A' + 'a');
  return UsKey{result, position->shifted};
}

}  // namespace korrimand::platform
