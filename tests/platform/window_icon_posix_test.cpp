// The front window's icon on X11, on a virtual display where the test plays the window manager:
// the window's own _NET_WM_ICON, else the icon its desktop entry names, found in data folders of
// the test's own. Each reading runs in a child process, as the backend decides once per process
// which display it reads.

#include "platform/window_icon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/x_display_posix.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

constexpr const char* icon_probe_variable = "KORRIMAND_ICON_PROBE_IMAGE";

// Runs only as the child of the tests below.
TEST(WindowIconPosixProbe, PrintWhatTheBackendFinds) {
  const char* image = std::getenv(icon_probe_variable);
  if (image == nullptr) GTEST_SKIP() << "runs only as a child of WindowIconPosixTest";
  const auto icon = platform::front_window_icon(image);
  if (!icon) {
    std::printf("probe none\n");
  } else if (const auto* pixels = std::get_if<platform::IconPixels>(&*icon)) {
    std::printf("probe pixels %dx%d first %02x%02x%02x%02x\n", pixels->width, pixels->height, pixels->rgba[0],
                pixels->rgba[1], pixels->rgba[2], pixels->rgba[3]);
  } else {
    std::printf("probe file %s\n", std::get<fs::path>(*icon).c_str());
  }
}

// An ARGB picture of one colour, as _NET_WM_ICON lists it.
void add_picture(std::vector<std::uint32_t>& words, std::uint32_t side, std::uint32_t argb) {
  words.push_back(side);
  words.push_back(side);
  words.insert(words.end(), static_cast<std::size_t>(side) * side, argb);
}

class WindowIconPosixTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    display_ = std::make_unique<test::VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    ASSERT_TRUE(wm_.connect(display_->name()));
  }

  // What the backend finds with `window` in front and the program's image at `image`.
  std::string probe(xcb_window_t window, const std::string& image) const {
    wm_.activate(window);
    test::ProcessOptions options;
    options.env = {{"DISPLAY", display_->name()},
                   {icon_probe_variable, image},
                   {"XDG_DATA_HOME", (folder_.path() / "home").string()},
                   {"XDG_DATA_DIRS", fmt::format("{}:{}", (folder_.path() / "a").string(), (folder_.path() / "b").string())}};
    return test::run_probe("WindowIconPosixProbe.*", options);
  }

  std::string path(const std::string& relative) const { return (folder_.path() / relative).string(); }

  std::unique_ptr<test::VirtualDisplay> display_;
  test::FakeWindowManager wm_;
  test::ScratchDir folder_;
};

TEST_F(WindowIconPosixTest, TakesTheWindowsOwnIconOfTheSizeNearest32FromAbove) {
  const xcb_window_t several = wm_.create_window(true);
  std::vector<std::uint32_t> words;
  add_picture(words, 16, 0xFF00FF00);
  add_picture(words, 128, 0xFF0000FF);
  add_picture(words, 48, 0x80FF0000);
  add_picture(words, 256, 0xFFFFFFFF);
  wm_.set_numbers(several, "_NET_WM_ICON", XCB_ATOM_CARDINAL, words);
  EXPECT_EQ(probe(several, "/usr/bin/anything"), "pixels 48x48 first ff000080\n");

  const xcb_window_t small = wm_.create_window(true);
  words.clear();
  add_picture(words, 16, 0xFF00FF00);
  add_picture(words, 24, 0xFF102030);
  words.push_back(64);  // a picture cut short: left out
  words.push_back(64);
  words.push_back(0xFFFFFFFF);
  wm_.set_numbers(small, "_NET_WM_ICON", XCB_ATOM_CARDINAL, words);
  EXPECT_EQ(probe(small, "/usr/bin/anything"), "pixels 24x24 first 102030ff\n");
}

TEST_F(WindowIconPosixTest, WithoutOneTakesTheIconItsDesktopEntryNames) {
  // Matched by WM_CLASS: the theme's 48 x 48 (in the first data folder) is nearer 32 than 16 x 16.
  folder_.write("b/applications/org.example.Editor.desktop",
        "[Desktop Entry]\nName=Editor\nExec=editor-bin %F\nIcon=org.example.editor\nStartupWMClass=ExEditor\n");
  folder_.write("a/icons/hicolor/48x48/apps/org.example.editor.png", "png");
  folder_.write("b/icons/hicolor/16x16/apps/org.example.editor.png", "png");
  const xcb_window_t editor = wm_.create_window(true);
  wm_.set_text(editor, "WM_CLASS", XCB_ATOM_STRING, std::string("exeditor\0ExEditor\0", 18));
  EXPECT_EQ(probe(editor, "/opt/editor/editor-bin"), "file " + path("a/icons/hicolor/48x48/apps/org.example.editor.png") + "\n");

  // Matched by Exec's program and the image's file name; the icon in pixmaps. The action group's
  // Exec does not count.
  folder_.write("home/applications/paint.desktop",
        "[Desktop Entry]\nExec=\"/usr/bin/paint\" --new\nIcon=paint\n[Desktop Action Other]\nExec=viewer\n");
  folder_.write("home/applications/viewer.desktop", "[Desktop Entry]\nExec=sketch\nIcon=viewer\n");
  folder_.write("b/pixmaps/paint.png", "png");
  const xcb_window_t paint = wm_.create_window(true);
  EXPECT_EQ(probe(paint, "/opt/tools/paint"), "file " + path("b/pixmaps/paint.png") + "\n");
  EXPECT_EQ(probe(paint, "/opt/tools/viewer"), "none\n");  // no entry runs viewer

  // An entry whose icon is nowhere, and a window nobody describes: no icon.
  folder_.write("a/applications/ghost.desktop", "[Desktop Entry]\nExec=ghost\nIcon=ghost\n");
  EXPECT_EQ(probe(paint, "/usr/bin/ghost"), "none\n");
  const xcb_window_t nameless = wm_.create_window(true);
  EXPECT_EQ(probe(nameless, "/opt/nameless/nameless"), "none\n");
}

}  // namespace
}  // namespace korrimand
