// The device menu's dialogs in Studio's real window on an Xvfb of the test's own, captured and
// compared with golden pictures (the same tolerance as the window's other pictures).

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/utf8_path.h"
#include "packages/manifest.h"
#include "picture/image.h"
#include "platform/files.h"
#include "profile/starters.h"
#include "studio/gui_probe.h"
#include "studio/studio_capture.h"
#include "studio/studio_golden.h"
#include "studio/studio_start.h"
#include "studio/studio_window.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"
#include "support/x_display_posix.h"

namespace korrimand::studio {
namespace {

update::Release dialog_release() {
  update::Release release;
  release.version = Version{0, 3, 0};
  release.notes = "faster sync\n\nnew faces for the meeting tile";
  release.files = {{"korrimand-0.3.0.zip", 4200000, std::string(64, 'a'), false},
                   {"korrimand-setup-0.3.0.exe", 5100000, std::string(64, 'b'), true}};
  return release;
}

class DeviceDialogsWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    screen_ = std::make_unique<test::VirtualDisplay>();
    ASSERT_FALSE(screen_->name().empty()) << "Xvfb did not start";
    display_ = std::make_unique<test::ScopedVariable>("DISPLAY", screen_->name());
    ASSERT_TRUE(init_starter_profiles(profiles(), false));
    (void)restore_sample_backdrop(profiles());
  }
  std::filesystem::path profiles() const { return scratch_.path() / "profiles"; }

  void capture_dialog(const std::string& name, const std::function<void(StudioApp&)>& before) {
    auto app = open_studio(scratch_.path(), profiles());
    app.status = StatusMessage{StatusKind::info, "ready", Clock::now()};
    // No deck probe: its job would disable "check for updates" for a moment, at random.
    app.deck.last_probe = Clock::now();
    before(app);
    const auto png = scratch_.path() / (name + ".png");
    auto ran = test::capture_studio(app, png);
    ASSERT_TRUE(ran) << ran.error().render();
    EXPECT_TRUE(test::matches_studio_golden(png, name));
  }

  test::ScratchDir scratch_;
  std::unique_ptr<test::VirtualDisplay> screen_;
  std::unique_ptr<test::ScopedVariable> display_;
};

TEST_F(DeviceDialogsWindow, TheDeviceMenuOpen) {
  auto app = open_studio(scratch_.path(), profiles());
  app.status = StatusMessage{StatusKind::info, "ready", Clock::now()};
  app.deck.last_probe = Clock::now();
  test::FakeWindowManager wm;
  ASSERT_TRUE(wm.connect(screen_->name()));
  // A click on "device" with the display's own pointer and button (GLFW reads the pointer of a
  // focused window only): moved there in the second frame, pressed in the third, let go in the
  // fourth; then the window loses the focus, so no hover text covers the menu, which ImGui measures
  // unseen in the fifth frame and shows from the sixth.
  enable_gui_probe(true);
  int frame = 0;
  xcb_window_t window = XCB_WINDOW_NONE;
  const auto png = scratch_.path() / "device-menu.png";
  auto ran = test::capture_studio(
      app, png,
      [&](const StudioView&) {
        ++frame;
        const auto button = find_item("device");
        if (window == XCB_WINDOW_NONE) window = wm.find_window("Korrimand Studio");
        if (!button || window == XCB_WINDOW_NONE) return;
        const auto at = button->centre();
        if (frame == 2) {
          wm.focus(window);
          wm.move_pointer(window, static_cast<int>(at.x), static_cast<int>(at.y));
        }
        if (frame == 3 || frame == 4) wm.left_button(frame == 3);
        // The capture keeps ImGui's mouse off the window; over the button it follows the pointer.
        if (frame >= 3 && frame <= 5) ImGui::GetIO().MousePos = at;
        if (frame == 5) wm.focus(XCB_WINDOW_NONE);
      },
      7);
  enable_gui_probe(false);
  ASSERT_TRUE(ran) << ran.error().render();
  EXPECT_TRUE(test::matches_studio_golden(png, "device-menu"));
}

TEST_F(DeviceDialogsWindow, PagesDoNotFit) {
  capture_dialog("pages-do-not-fit", [](StudioApp& app) { app.device_menu.reflow = PendingReflow{{3, 2}, 4}; });
}

TEST_F(DeviceDialogsWindow, InstallAPackage) {
  capture_dialog("install-a-package", [](StudioApp& app) {
    Manifest manifest;
    manifest.id = "com.example.lights";
    manifest.name = "Lights";
    manifest.version = "1.2.0";
    manifest.publisher = "Example";
    manifest.permissions = {Permission::network, Permission::automation};
    app.device_menu.package = PendingPackage{manifest, "lights.korrimand"};
  });
}

TEST_F(DeviceDialogsWindow, ANewerVersionOffered) {
  capture_dialog("a-newer-version", [](StudioApp& app) {
    const auto release = dialog_release();
    app.device_menu.offer = UpdateOffer{release, release.files[1], OfferStage::offered, {}};
  });
}

TEST_F(DeviceDialogsWindow, ANewerVersionDownloaded) {
  capture_dialog("a-newer-version-downloaded", [](StudioApp& app) {
    const auto release = dialog_release();
    app.device_menu.portable = true;
    app.device_menu.offer = UpdateOffer{release, release.files[0], OfferStage::downloaded, "korrimand-0.3.0.zip"};
  });
}

TEST_F(DeviceDialogsWindow, AboutKorrimand) {
  capture_dialog("about", [](StudioApp& app) {
    // The scratch folder's name changes from run to run.
    app.data_folder = "/home/user/.local/share/korrimand";
    app.device_menu.portable = false;
    app.device_menu.site = "https://korrimand.example";
    app.device_menu.about = true;
  });
}

}  // namespace
}  // namespace korrimand::studio
