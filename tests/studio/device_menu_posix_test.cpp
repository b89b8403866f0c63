// The device menu's work that reaches outside Studio: firmware writes handed to a running daemon,
// and the update check and download against a local https site, through Studio's real frame.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <thread>

#include <fmt/format.h>

#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "platform/file_digest.h"
#include "platform/files.h"
#include "profile/profiles_folder.h"
#include "studio/device_menu.h"
#include "studio/gui_driver.h"
#include "studio/session.h"
#include "studio/studio_start.h"
#include "studio/studio_window.h"
#include "support/fake_daemon.h"
#include "support/https_server.h"
#include "support/scoped_runtime.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"
#include "support/whole_file.h"

namespace korrimand::studio {
namespace {

// Any texture is given one fixed non-null handle and freeing does nothing, so the view needs no
// graphics device.
TextureMaker stand_in_textures() {
  return TextureMaker{[](int, int, std::span<const std::uint8_t>) -> void* { return reinterpret_cast<void*>(2); },
                      [](void*) {}};
}

// A request is a byte of 1, the name's length in one byte, three zero bytes, then the name;
// "KorrimandFlashNow" has 17 characters, so its second byte is 17.
std::string handoff_request(std::string_view name) {
  std::string bytes = {1, static_cast<char>(name.size()), 0, 0, 0};
  return bytes + std::string(name);
}

// One profile with a single empty 12-tile page, and a runtime folder holding "korrimand", where
// the fake daemon's socket is made.
class DeviceMenuDaemon : public ::testing::Test {
 protected:
  void SetUp() override {
    Profile profile;
    profile.name = "default";
    profile.pages.emplace_back(12);
    ASSERT_TRUE(save_profiles(scratch_.path() / "profiles", {profile}));
    app_ = open_studio(scratch_.path(), scratch_.path() / "profiles");
    std::filesystem::create_directories(runtime_.path() / "korrimand");
  }

  test::ScopedRuntimeDir runtime_;
  test::ScratchDir scratch_;
  StudioApp app_;
};

TEST_F(DeviceMenuDaemon, AFirmwareWriteIsOnlyAskedOfARunningDaemon) {
  test::FakeDaemon daemon(runtime_.path() / "korrimand" / "daemon.sock", 4);
  // Without a file the bundled image is meant, so only the handoff is sent and no request file is
  // written.
  start_firmware_write(app_, std::nullopt);
  EXPECT_EQ(app_.status.text, "asked the running deck daemon to write firmware 0.2.1 - watch its tray balloon");
  EXPECT_FALSE(app_.job) << "no job of Studio's own";
  EXPECT_EQ(daemon.next_message(false), handoff_request("KorrimandFlashNow"));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "deck-flash.txt")) << "the carried image needs no request file";

  const auto file = scratch_.path() / "my build.hex";
  // With a file its path goes into deck-flash.txt next to the same handoff, and Studio starts no
  // job of its own.
  start_firmware_write(app_, file);
  EXPECT_EQ(app_.status.text, "asked the running deck daemon to write my build.hex - watch its tray balloon");
  EXPECT_EQ(daemon.next_message(false), handoff_request("KorrimandFlashNow"));
  EXPECT_EQ(platform::read_file(data_dir() / "deck-flash.txt", test::whole_file).value_or(""), utf8_of(file));
  // The request file is removed so it does not remain after the test.
  std::filesystem::remove(data_dir() / "deck-flash.txt");
}

TEST_F(DeviceMenuDaemon, SyncEverythingAsksForTheFullSync) {
  test::FakeDaemon daemon(runtime_.path() / "korrimand" / "daemon.sock", 4);
  auto view = make_studio_view(stand_in_textures());
  test::GuiDriver gui([&](const platform::GuiEvents& events) { return studio_frame(app_, view, events); });
  gui.run_frames(2);
  ASSERT_TRUE(gui.click_item("device"));
  // The click sends the sync-all handoff, 19 characters of name, and reports it in the status.
  ASSERT_TRUE(gui.click_item("Sync everything"));
  EXPECT_EQ(app_.status.text, "the deck daemon is syncing everything...");
  EXPECT_EQ(daemon.next_message(false), handoff_request("KorrimandSyncAllNow"));
}

TEST_F(DeviceMenuDaemon, TheFirmwareItemsAskTheDaemonThroughTheMenuAndTheTopBar) {
  test::FakeDaemon daemon(runtime_.path() / "korrimand" / "daemon.sock", 4);
  const auto hex = scratch_.path() / "built.hex";
  std::vector<std::string> asked;
  // The chooser returns a path that is never written; only the path is passed on in the request
  // file.
  app_.device_menu.choose_file = [&](std::string_view title, const platform::FileFilter& filter)
      -> Result<std::optional<std::filesystem::path>> {
    asked.push_back(fmt::format("{} | {} | {}", title, filter.name, fmt::join(filter.patterns, " ")));
    return std::optional(hex);
  };
  // An older deck: the top bar offers the update, and the menu says "Update" rather than "Reflash".
  app_.deck.seen = DeckSeen{Version{0, 2, 0}, {}};
  app_.deck.last_read = Clock::now() + std::chrono::hours(1);
  auto view = make_studio_view(stand_in_textures());
  test::GuiDriver gui([&](const platform::GuiEvents& events) { return studio_frame(app_, view, events); });
  gui.run_frames(2);

  ASSERT_TRUE(gui.click_item("device"));
  gui.run_frames(1);
  ASSERT_TRUE(gui.click_item("Flash a .hex file..."));
  EXPECT_EQ(asked, std::vector<std::string>{"Choose a firmware image | Firmware image (*.hex) | *.hex"});
  EXPECT_EQ(app_.status.text, "asked the running deck daemon to write built.hex - watch its tray balloon");
  EXPECT_EQ(daemon.next_message(false), handoff_request("KorrimandFlashNow"));
  EXPECT_EQ(platform::read_file(data_dir() / "deck-flash.txt", test::whole_file).value_or(""), utf8_of(hex));
  EXPECT_FALSE(app_.job);

  // The bundled write also leaves no deck-flash.txt, though the .hex write before it had made one.
  ASSERT_TRUE(gui.click_item("Update firmware"));
  EXPECT_EQ(app_.status.text, "asked the running deck daemon to write firmware 0.2.1 - watch its tray balloon");
  EXPECT_EQ(daemon.next_message(false), handoff_request("KorrimandFlashNow"));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "deck-flash.txt")) << "the carried image needs no request file";
}

// Served as the download, and its size, 12, goes into the release's "bytes".
constexpr std::string_view installer_bytes = "an installer";

// A local https site answers the update check; CURL_CA_BUNDLE makes curl trust its certificate and
// NO_PROXY keeps the requests off any proxy.
class DeviceMenuUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    Profile profile;
    profile.name = "default";
    profile.pages.emplace_back(12);
    ASSERT_TRUE(save_profiles(scratch_.path() / "profiles", {profile}));
    app_ = open_studio(scratch_.path(), scratch_.path() / "profiles");
    // Studio's site is the test server's address.
    app_.device_menu.site = server_.address("");
    // No deck probe: its job would hold the one slot that the check needs.
    app_.deck.last_probe = Clock::now();
    // A non-portable copy takes the release's primary file.
    app_.device_menu.portable = false;
    view_ = make_studio_view(stand_in_textures());
    driver_.emplace([this](const platform::GuiEvents& events) { return studio_frame(app_, view_, events); });
    driver_->run_frames(2);
  }
  // Most tests download nothing, so a missing file's error is ignored.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(update::download_folder(false) / file_name_, ignored);
  }

  // Two files with the same digest: a zip and the primary installer named `file_name_`, sized like
  // `installer_bytes`; doubled braces are fmt's literal braces.
  std::string release(std::string_view version, std::string_view digest) const {
    return fmt::format(R"({{"version": "{}", "notes": "faster sync\n\nnew faces",
      "files": [{{"filename": "korrimand-{}.zip", "sha256": "{}", "bytes": 2500000}},
                {{"filename": "{}", "sha256": "{}", "bytes": {}, "primary": true}}]}})",
                       version, version, digest, file_name_, digest, installer_bytes.size());
  }
  // Runs frames until the background job has ended.
  void finish_job() {
    // Frames keep running so Studio collects the job's result; after 30 seconds the test gives up,
    // and two more frames draw whatever the result opened.
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (app_.job && Clock::now() < give_up) {
      driver_->run_frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(app_.job) << "the job did not end";
    driver_->run_frames(2);
  }
  void check_for_updates() {
    ASSERT_TRUE(driver_->click_item("about"));
    ASSERT_TRUE(driver_->click_item("check for updates"));
    finish_job();
  }

  test::ScratchDir scratch_;
  test::HttpsServer server_{scratch_.path() / "certificate.pem"};
  test::ScopedVariable bundle_{"CURL_CA_BUNDLE", server_.certificate().string()};
  test::ScopedVariable no_proxy_{"NO_PROXY", "*"};
  // The seed and the process id give each run its own name, so runs do not meet in the shared
  // download folder.
  std::string file_name_ = fmt::format("korrimand-setup-{}.exe", ::testing::UnitTest::GetInstance()->random_seed() + ::getpid());
  StudioApp app_;
  StudioView view_;
  std::optional<test::GuiDriver> driver_;
};

TEST_F(DeviceMenuUpdate, ANewerReleaseIsOfferedDownloadedAndChecked) {
  // The digest is published in capitals.
  const auto real = update::hex_digest(*platform::file_sha256([&] {
    scratch_.write("probe", installer_bytes);
    return scratch_.path() / "probe";
  }()));
  std::string upper = real;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  server_.respond_at("/api/version", 200, release("0.3.0", upper));
  server_.respond_at("/dl/" + file_name_, 200, std::string(installer_bytes));

  check_for_updates();
  EXPECT_EQ(app_.status.text, "0.3.0 is available");
  ASSERT_TRUE(driver_->item("newer version")) << "\"A newer version\" is open";
  ASSERT_TRUE(app_.device_menu.offer);
  ASSERT_TRUE(app_.device_menu.offer->file);
  // `portable` is false, so the primary installer is offered rather than the zip.
  EXPECT_EQ(app_.device_menu.offer->file->filename, file_name_) << "an installed copy takes the primary file";
  EXPECT_FALSE(driver_->item("about Studio")) << "About gave way";

  ASSERT_TRUE(driver_->click_item("download it"));
  finish_job();
  // The capital digest still matched the download.
  EXPECT_EQ(app_.status.text, "the download matches the site's checksum");
  EXPECT_TRUE(driver_->item("checksum matches"));
  EXPECT_TRUE(driver_->item("install it"));
  EXPECT_EQ(platform::read_file(update::download_folder(false) / file_name_, test::whole_file).value_or(""), installer_bytes);
  // The last request confirms that the file came from the site's download path.
  EXPECT_EQ(server_.last_path(), "/dl/" + file_name_);

  // "not now" drops the whole offer.
  ASSERT_TRUE(driver_->click_item("not now"));
  EXPECT_FALSE(driver_->item("newer version"));
  EXPECT_FALSE(app_.device_menu.offer);
}

TEST_F(DeviceMenuUpdate, ADownloadThatDoesNotMatchIsNotKept) {
  // A digest of 64 'a's cannot match, so the download is deleted and offered again.
  server_.respond_at("/api/version", 200, release("1.0.0", std::string(64, 'a')));
  server_.respond_at("/dl/" + file_name_, 200, std::string(installer_bytes));
  check_for_updates();
  ASSERT_TRUE(driver_->click_item("download it"));
  finish_job();
  EXPECT_EQ(app_.status.text, "download: the download does not match the checksum the site published - it was not kept");
  EXPECT_FALSE(std::filesystem::exists(update::download_folder(false) / file_name_));
  EXPECT_TRUE(driver_->item("download it")) << "offered again";
  EXPECT_TRUE(driver_->item("download failed")) << "the reason is in the dialog, not behind it";
}

TEST_F(DeviceMenuUpdate, ACheckThatFailsSaysSoInsideAbout) {
  // Port 1 on the local address has no listener, so the check fails.
  app_.device_menu.site = "https://127.0.0.1:1";  // nothing listens there
  check_for_updates();
  EXPECT_TRUE(driver_->item("about Studio")) << "About stays open";
  EXPECT_TRUE(driver_->item("update check failed")) << "with the reason inside it";
  EXPECT_TRUE(app_.device_menu.update_failure.starts_with("update check: ")) << app_.device_menu.update_failure;

  ASSERT_TRUE(driver_->click_item("Close"));
  // Opening About again clears the earlier failure.
  ASSERT_TRUE(driver_->click_item("about"));
  EXPECT_FALSE(driver_->item("update check failed")) << "a new visit starts clean";
}

TEST_F(DeviceMenuUpdate, TheCheckSaysWhatItFound) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    const char* message;
  };
  const Case cases[] = {
      {"same_version", 200, R"({"version": "0.2.1"})", "0.2.1 is the current release"},
      {"older_version", 200, R"({"version": "0.1.9"})", "0.2.1 is the current release"},
      {"malformed", 200, "<html>", "update check: the site answered something unreadable"},
      {"two_part_version", 200, R"({"version": "1.0"})", "update check: the site named a version this program cannot read: 1.0"},
  };
  for (const auto& c : cases) {
    server_.respond_at("/api/version", c.status, c.body);
    // After an earlier case About may still be open; if "check for updates" is not found, About is
    // opened first.
    ASSERT_TRUE(driver_->click_item("check for updates") || (driver_->click_item("about") && driver_->click_item("check for updates")))
        << c.name;
    finish_job();
    EXPECT_EQ(app_.status.text, c.message) << c.name;
    EXPECT_FALSE(driver_->item("newer version")) << c.name;
  }
}

TEST_F(DeviceMenuUpdate, AReleaseWithoutAFileForThisCopyPointsToTheDownloadPage) {
  app_.device_menu.portable = true;
  // A portable copy with no files listed gets only the download page link.
  server_.respond_at("/api/version", 200, R"({"version": "0.3.0", "files": []})");
  check_for_updates();
  EXPECT_TRUE(driver_->item("open the download page")) << app_.status.text;
  EXPECT_FALSE(driver_->item("download it"));
}

}  // namespace
}  // namespace korrimand::studio
