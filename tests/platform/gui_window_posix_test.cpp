// Studio's window on Linux, on an Xvfb of the test's own with Mesa's software OpenGL: a texture and
// text drawn and captured, the close button handed to the frame, files dropped through the XDND
// protocol (the test plays the program they come from), the size limit and the icon as the window
// manager reads them, the failures when there is no display or no OpenGL 3, and the fallback fonts.

#include "platform/gui_window.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8_path.h"
#include "support/gui_scene.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"
#include "support/x_display_posix.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

constexpr const char* x_window_title = "Korrimand window test 日本";

// The test's own connection to the display, which finds the window by its title and speaks to it
// as a window manager or another program would.
class XPeer {
 public:
  explicit XPeer(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~XPeer() { xcb_disconnect(connection_); }
  XPeer(const XPeer&) = delete;
  XPeer& operator=(const XPeer&) = delete;

  [[nodiscard]] xcb_connection_t* connection() const { return connection_; }
  [[nodiscard]] xcb_window_t root() const { return root_; }

  [[nodiscard]] xcb_atom_t atom(const char* name) const {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  }

  /// The property's bytes (any type), empty when it is not set.
  [[nodiscard]] std::string property(xcb_window_t window, xcb_atom_t name) const {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
    std::string bytes;
    if (reply != nullptr) {
      const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
      bytes.assign(data, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return bytes;
  }

  [[nodiscard]] std::vector<std::uint32_t> numbers(xcb_window_t window, const char* name) const {
    const std::string bytes = property(window, atom(name));
    std::vector<std::uint32_t> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
  }

  /// The top-level window titled `title` (no window manager reparents it), or none.
  [[nodiscard]] xcb_window_t find(const std::string& title) const {
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (tree != nullptr) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
        if (property(children[i], atom("_NET_WM_NAME")) == title) found = children[i];
      }
    }
    std::free(tree);
    return found;
  }

  /// Sends a 32-bit client message to `window` (to the client that made it, no event mask).
  void send(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) const {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // A round trip: the server has then carried the event out. A connection that closes right after
    // a mere flush may lose it, as the server can see the hang-up before it reads the request.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  /// What a window manager sends for the close button.
  void ask_to_close(xcb_window_t window) const {
    send(window, atom("WM_PROTOCOLS"), {atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0, 0, 0});
  }

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

class GuiWindowPosix : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    screen = std::make_unique<test::VirtualDisplay>();
    ASSERT_FALSE(screen->name().empty()) << "Xvfb did not start";
    display = std::make_unique<test::ScopedVariable>("DISPLAY", screen->name());
    peer = std::make_unique<XPeer>(screen->name());
  }

  [[nodiscard]] GuiWindowSpec spec() const {
    return {.title = x_window_title, .width = 400, .height = 300, .min_width = 320, .min_height = 200, .icon = {}};
  }

  std::unique_ptr<test::VirtualDisplay> screen;
  std::unique_ptr<test::ScopedVariable> display;
  std::unique_ptr<XPeer> peer;
  test::ScratchDir scratch;
};

TEST_F(GuiWindowPosix, DrawsATextureAndTextAndCapturesWhatItDrew) {
  const auto capture = scratch.path() / "scene.png";
  const auto picture = test::quadrant_picture();
  void* texture = nullptr;
  int frames = 0;
  auto ran = run_gui_window(
      spec(), [&](float) { texture = create_gui_texture(picture.width, picture.height, picture.rgba); },
      [&](const GuiEvents&) {
        test::draw_scene(texture);
        ++frames;
        // The third frame, once ImGui has laid the window out.
        GuiFrameAnswer answer;
        if (frames == 3) {
          answer.capture = capture;
          answer.close = true;
        }
        answer.redraw_after = 1ms;
        return answer;
      });
  ASSERT_TRUE(ran) << ran.error().render();
  EXPECT_NE(texture, nullptr);
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(test::captured_scene_is_right(capture, 400, 300));
}

TEST_F(GuiWindowPosix, TexturesAreOnlyMadeWhileTheWindowRuns) {
  const auto picture = test::quadrant_picture();
  EXPECT_EQ(create_gui_texture(picture.width, picture.height, picture.rgba), nullptr);
  auto ran = run_gui_window(
      spec(), [](float) {},
      [&](const GuiEvents&) {
        void* made = create_gui_texture(picture.width, picture.height, picture.rgba);
        EXPECT_NE(made, nullptr);
        EXPECT_EQ(create_gui_texture(picture.width, picture.height + 1, picture.rgba), nullptr) << "too few pixels";
        destroy_gui_texture(made);
        return GuiFrameAnswer{.close = true};
      });
  ASSERT_TRUE(ran) << ran.error().render();
}

// The close button only asks: the frame sees the request and the loop goes on until a frame
// answers close. The loop sleeps for the frame's whole hour between requests, so it is the request
// that wakes it, at once (else the test runs into its time limit); and it sleeps rather than spins,
// so few frames pass while a second request is on its way.
TEST_F(GuiWindowPosix, TheCloseButtonAsksTheFrameWhichEndsTheLoop) {
  xcb_window_t window = XCB_WINDOW_NONE;
  int frames = 0;
  int requests = 0;
  int frames_between_requests = 0;
  std::thread second_request;
  auto ran = run_gui_window(
      spec(), [](float) {},
      [&](const GuiEvents& events) {
        ++frames;
        if (window == XCB_WINDOW_NONE) {
          window = peer->find(x_window_title);
          if (window != XCB_WINDOW_NONE) peer->ask_to_close(window);
        }
        if (requests == 1) ++frames_between_requests;
        if (events.close_requested && ++requests == 1) {
          second_request = std::thread([&, target = window] {
            std::this_thread::sleep_for(300ms);
            XPeer other(std::getenv("DISPLAY"));
            other.ask_to_close(target);
          });
        }
        // Until the window shows up in the tree (a loaded machine maps it late) the loop looks
        // again soon; after that only input may wake it.
        return GuiFrameAnswer{.redraw_after = window == XCB_WINDOW_NONE ? 10ms : 1h, .close = requests == 2};
      });
  if (second_request.joinable()) second_request.join();
  ASSERT_TRUE(ran) << ran.error().render();
  ASSERT_NE(window, XCB_WINDOW_NONE) << "no window titled " << x_window_title;
  EXPECT_EQ(requests, 2);
  EXPECT_GE(frames_between_requests, 1);
  EXPECT_LE(frames_between_requests, 3) << "the loop drew without input while it waited";
  EXPECT_EQ(peer->find(x_window_title), XCB_WINDOW_NONE) << "the window is gone with the loop";
}

TEST_F(GuiWindowPosix, TheWindowManagerReadsTheSmallestSizeAndTheIcon) {
  GuiWindowSpec with_icon = spec();
  with_icon.icon = test::quadrant_picture();
  std::vector<std::uint32_t> hints;
  std::vector<std::uint32_t> icon;
  auto ran = run_gui_window(
      with_icon, [](float) {},
      [&](const GuiEvents&) {
        // A loaded machine may show the window in the tree only a few frames later.
        const xcb_window_t window = peer->find(x_window_title);
        if (window != XCB_WINDOW_NONE) {
          hints = peer->numbers(window, "WM_NORMAL_HINTS");
          icon = peer->numbers(window, "_NET_WM_ICON");
        }
        return GuiFrameAnswer{.redraw_after = 10ms, .close = window != XCB_WINDOW_NONE};
      });
  ASSERT_TRUE(ran) << ran.error().render();
  // WM_SIZE_HINTS: flags, four unused fields, then the smallest width and height (PMinSize, 1 << 4).
  ASSERT_GE(hints.size(), 7u);
  EXPECT_NE(hints[0] & (1u << 4), 0u);
  EXPECT_EQ(hints[5], 320u);
  EXPECT_EQ(hints[6], 200u);
  // _NET_WM_ICON: width, height, then ARGB pixels row by row.
  ASSERT_EQ(icon.size(), 2u + 64 * 64);
  EXPECT_EQ(icon[0], 64u);
  EXPECT_EQ(icon[1], 64u);
  EXPECT_EQ(icon[2], 0xFFFF0000u) << "red at the top left";
  EXPECT_EQ(icon[2 + 63 * 64 + 63], 0xFFFFFFFFu) << "white at the bottom right";
}

// Another program on the display, with a window of its own for the selections it owns and asks
// for: the XDND source of dropped files, and the other side of the clipboard.
class XOtherProgram {
 public:
  explicit XOtherProgram(const std::string& display) : peer_(display) {
    xcb_connection_t* c = peer_.connection();
    window_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, peer_.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(c);
  }

  [[nodiscard]] const XPeer& peer() const { return peer_; }
  [[nodiscard]] xcb_window_t window() const { return window_; }

  /// Takes the selection; the server has carried it out when this returns.
  void own(const char* selection) {
    xcb_connection_t* c = peer_.connection();
    const xcb_atom_t name = peer_.atom(selection);
    xcb_set_selection_owner(c, window_, name, XCB_CURRENT_TIME);
    std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, name), nullptr));
  }

  /// Answers the next request for a selection it owns with `bytes`; false when none comes.
  bool serve_selection_request(const std::string& bytes) {
    xcb_connection_t* c = peer_.connection();
    while (xcb_generic_event_t* event = next_event()) {
      if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST) {
        std::free(event);
        continue;
      }
      const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
      std::free(event);
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, request.target, 8,
                          static_cast<std::uint32_t>(bytes.size()), bytes.data());
      xcb_selection_notify_event_t notify{};
      notify.response_type = XCB_SELECTION_NOTIFY;
      notify.time = request.time;
      notify.requestor = request.requestor;
      notify.selection = request.selection;
      notify.target = request.target;
      notify.property = request.property;
      xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
      xcb_flush(c);
      return true;
    }
    return false;
  }

  /// The selection's content as UTF-8 text from its owner; nothing when the owner refuses.
  std::optional<std::string> ask_for(const char* selection) {
    xcb_connection_t* c = peer_.connection();
    const xcb_atom_t property = peer_.atom("KORRIMAND_TEST_SELECTION");
    xcb_convert_selection(c, window_, peer_.atom(selection), peer_.atom("UTF8_STRING"), property, XCB_CURRENT_TIME);
    xcb_flush(c);
    while (xcb_generic_event_t* event = next_event()) {
      const bool notified = (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
      const bool refused =
          notified && reinterpret_cast<xcb_selection_notify_event_t*>(event)->property == XCB_ATOM_NONE;
      std::free(event);
      if (refused) return std::nullopt;
      if (notified) return peer_.property(window_, property);
    }
    return std::nullopt;
  }

  /// Waits for a client message of the type named; false when none comes.
  bool wait_for_client_message(const char* name) {
    const xcb_atom_t wanted = peer_.atom(name);
    while (xcb_generic_event_t* event = next_event()) {
      const bool found = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                         reinterpret_cast<xcb_client_message_event_t*>(event)->type == wanted;
      std::free(event);
      if (found) return true;
    }
    return false;
  }

 private:
  // The next event within ten seconds, or null: a window that never answers fails the test rather
  // than hanging it.
  xcb_generic_event_t* next_event() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (xcb_generic_event_t* event = xcb_poll_for_event(peer_.connection())) return event;
      std::this_thread::sleep_for(5ms);
    }
    return nullptr;
  }

  XPeer peer_;
  xcb_window_t window_ = XCB_WINDOW_NONE;
};

// Files dropped from another program: XDND, with the test as the program the files come from. It
// owns the selection, offers text/uri-list, moves over the window and drops; the window asks for the
// list, which the test hands over with its names percent-encoded as file URIs are. What went wrong,
// or an empty text.
std::string drop_uri_list(XOtherProgram& source, xcb_window_t target, int x, int y, const std::string& uri_list) {
  const XPeer& peer = source.peer();
  xcb_connection_t* c = peer.connection();
  if (peer.numbers(target, "XdndAware").empty()) return "the window is not XdndAware";
  auto* origin = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, target, peer.root(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
      nullptr);
  if (origin == nullptr) return "the window has no place on the screen";
  const auto at = (static_cast<std::uint32_t>(origin->dst_x) << 16) | static_cast<std::uint16_t>(origin->dst_y);
  std::free(origin);
  source.own("XdndSelection");
  const xcb_window_t from = source.window();
  peer.send(target, peer.atom("XdndEnter"), {from, 5u << 24, peer.atom("text/uri-list"), 0, 0});
  peer.send(target, peer.atom("XdndPosition"), {from, 0, at, XCB_CURRENT_TIME, peer.atom("XdndActionCopy")});
  if (!source.wait_for_client_message("XdndStatus")) return "no XdndStatus";
  peer.send(target, peer.atom("XdndDrop"), {from, 0, XCB_CURRENT_TIME, 0, 0});
  if (!source.serve_selection_request(uri_list)) return "no request for the dropped list";
  if (!source.wait_for_client_message("XdndFinished")) return "no XdndFinished";
  return {};
}

TEST_F(GuiWindowPosix, FilesDroppedFromAnotherProgramReachTheFrameWithTheMouseWhereTheyFell) {
  const std::vector<std::filesystem::path> files{path_from_utf8("/tmp/pictures/日本 deck.png"),
                                                 path_from_utf8("/tmp/pictures/b%.png")};
  const std::string uri_list =
      "file:///tmp/pictures/%E6%97%A5%E6%9C%AC%20deck.png\r\nfile:///tmp/pictures/b%25.png\r\n";
  std::string dropped;
  std::atomic<bool> source_done{false};
  std::thread source;
  xcb_window_t window = XCB_WINDOW_NONE;
  GuiEvents seen;
  ImVec2 mouse_at_drop{-1, -1};
  int frames_after_source = 0;
  auto ran = run_gui_window(
      spec(), [](float) {},
      [&](const GuiEvents& events) {
        // A loaded machine may show the window in the tree only a few frames later.
        if (window == XCB_WINDOW_NONE && (window = peer->find(x_window_title)) != XCB_WINDOW_NONE) {
          source = std::thread([&, target = window, display = screen->name()] {
            XOtherProgram other(display);
            dropped = drop_uri_list(other, target, 120, 90, uri_list);
            source_done = true;
          });
        }
        if (!events.dropped_files.empty()) {
          seen = events;
          mouse_at_drop = ImGui::GetIO().MousePos;
        }
        // The source ends once the window has taken the drop, so a frame or two later the files
        // are here; or it ended on a fault, which the checks below report.
        const bool close = !seen.dropped_files.empty() || (source_done && ++frames_after_source > 3);
        return GuiFrameAnswer{.redraw_after = 10ms, .close = close};
      });
  if (source.joinable()) source.join();
  ASSERT_TRUE(ran) << ran.error().render();
  EXPECT_EQ(dropped, "");
  EXPECT_EQ(seen.dropped_files, files);
  EXPECT_EQ(mouse_at_drop.x, 120);
  EXPECT_EQ(mouse_at_drop.y, 90);
}

// ImGui's clipboard is the desktop's CLIPBOARD selection (through GLFW), both ways, in UTF-8. The
// other program stays on the display until the frame has read, as an owner does; one that left
// right after answering was seen to leave GLFW waiting for good.
TEST_F(GuiWindowPosix, TheClipboardIsTheDesktops) {
  const std::string ours = "copied in Studio 日本";
  const std::string theirs = "copied elsewhere デッキ";
  std::optional<std::string> read_by_other;
  std::string read_by_frame;
  std::atomic<bool> other_owns{false};
  std::atomic<bool> frame_read{false};
  std::thread other_program;
  int frames = 0;
  auto ran = run_gui_window(
      spec(), [](float) {},
      [&](const GuiEvents&) {
        if (++frames == 1) {
          ImGui::SetClipboardText(ours.c_str());
          other_program = std::thread([&, display = screen->name()] {
            XOtherProgram other(display);
            read_by_other = other.ask_for("CLIPBOARD");
            other.own("CLIPBOARD");
            other_owns = true;
            other.serve_selection_request(theirs);
            for (int waits = 0; waits < 1000 && !frame_read; ++waits) std::this_thread::sleep_for(10ms);
          });
        }
        // Asking waits for the owner's answer, which the other program's thread serves.
        if (other_owns && !frame_read) {
          read_by_frame = ImGui::GetClipboardText();
          frame_read = true;
        }
        return GuiFrameAnswer{.redraw_after = 20ms, .close = frame_read};
      });
  if (other_program.joinable()) other_program.join();
  ASSERT_TRUE(ran) << ran.error().render();
  EXPECT_EQ(read_by_other, ours);
  EXPECT_EQ(read_by_frame, theirs);
}

// Typed through XTest on keys whose layout carries the characters, into a field with ImGui's
// keyboard focus in a window with the display's: every character arrives whole, those past U+FFFF
// too.
TEST_F(GuiWindowPosix, EveryTypedCharacterReachesTheFocusedFieldWhole) {
  const std::string typed = "Zur\u00fcck a\u00fcb \u65e5\U0001F600!";
  std::array<char, 256> field{};
  int frames = 0;
  auto ran = run_gui_window(
      spec(), [](float) {},
      [&](const GuiEvents&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("typing");
        if (frames == 0) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##field", field.data(), field.size());
        ImGui::End();
        if (++frames == 3) {
          const xcb_window_t window = peer->find(x_window_title);
          xcb_set_input_focus(peer->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
          std::free(xcb_get_input_focus_reply(peer->connection(), xcb_get_input_focus(peer->connection()), nullptr));
          test::type_on_keys_of_their_own(peer->connection(), U"Zur\u00fcck a\u00fcb \u65e5\U0001F600!");
        }
        return GuiFrameAnswer{.redraw_after = 20ms, .close = field.data() == typed || frames > 200};
      });
  ASSERT_TRUE(ran) << ran.error().render();
  EXPECT_EQ(std::string(field.data()), typed);
}

TEST_F(GuiWindowPosix, NoDisplayOrNoOpenGl3IsAnErrorThatSaysWhy) {
  struct Case {
    std::optional<std::string> display;
    bool indirect;
    std::string error;
  };
  const std::string prefix = std::string("cannot open the window \"") + x_window_title + "\": ";
  const Case cases[] = {
      {std::nullopt, false,
       prefix + "cannot reach the window system: X11: The DISPLAY environment variable is missing"},
      {":4095", false, prefix + "cannot reach the window system: X11: Failed to open display :4095"},
      // Indirect rendering goes through the X server, whose GLX offers no OpenGL 3. (Mesa reads this
      // for each display connection; a version override it would read once per process.)
      {screen->name(), true, prefix + "no OpenGL 3 window: GLX: Failed to create context: GLXBadFBConfig"},
  };
  for (const Case& c : cases) {
    test::ScopedVariable display_variable("DISPLAY", c.display);
    test::ScopedVariable indirect("LIBGL_ALWAYS_INDIRECT", c.indirect ? std::optional<std::string>("1") : std::nullopt);
    bool frame_ran = false;
    auto ran = run_gui_window(
        spec(), [](float) {},
        [&](const GuiEvents&) {
          frame_ran = true;
          return GuiFrameAnswer{.close = true};
        });
    ASSERT_FALSE(ran) << c.error;
    EXPECT_EQ(ran.error().render(), c.error);
    EXPECT_FALSE(frame_ran);
  }
}

TEST(GuiFallbackFonts, FontconfigsJapaneseSansComesFirstAndDejaVuSansAfter) {
  const auto candidates = fallback_font_candidates();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].filename(), "NotoSansCJK-Regular.ttc");
  EXPECT_EQ(candidates[1].filename(), "DejaVuSans.ttf");
  // ImGui takes the first as a fallback font and finds kanji and kana in it.
  ImGuiContext* context = ImGui::CreateContext();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.AddFontDefault();
  ImFontConfig merge;
  merge.MergeMode = true;
  ImFont* font =
      atlas.AddFontFromFileTTF(utf8_of(candidates[0]).c_str(), 13.0f, &merge, atlas.GetGlyphRangesJapanese());
  ASSERT_NE(font, nullptr);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  for (const ImWchar character : {ImWchar{0x65E5}, ImWchar{0x672C}, ImWchar{0x3051}, ImWchar{0x30C7}}) {  // 日本けデ
    EXPECT_NE(font->FindGlyphNoFallback(character), nullptr) << character;
  }
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace korrimand::platform
