// The device menu and its dialogs driven through Studio's real frame: the grid with its reflow, the
// strip's readings, the settings files, the calendar address, package installs and "About".

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/utf8_path.h"
#include "packages/manifest.h"
#include "packages/registry.h"
#include "packages/store.h"
#include "profile/profiles_folder.h"
#include "platform/files.h"
#include "profile/settings.h"
#include "studio/device_menu.h"
#include "studio/gui_driver.h"
#include "studio/session.h"
#include "studio/studio_start.h"
#include "studio/studio_window.h"
#include "support/scratch_dir.h"
#include "packages/package_fixtures.h"
#include "support/whole_file.h"
#include "studio/stand_in_textures.h"

namespace korrimand::studio {
namespace {

using test::GuiDriver;

// A profile of `pages` pages of the 4x3 grid, each with `used` labelled tiles.
Profile menu_profile(std::string name, std::size_t pages, std::size_t used) {
  // Each page is made with 12 tiles whatever `used` is, and only the first `used` get a label such
  // as "P2T8" (page and tile counted from 1), so `used` must not exceed 12.
  Profile profile;
  profile.name = std::move(name);
  for (std::size_t page = 0; page < pages; ++page) {
    profile.pages.emplace_back(12);
    for (std::size_t tile = 0; tile < used; ++tile) profile.pages.back()[tile].label = fmt::format("P{}T{}", page + 1, tile + 1);
  }
  return profile;
}

// Every test gets its own scratch folder as Studio's data folder, a studio opened over saved
// profiles, a file chooser that answers from `chosen_`, and a GuiDriver that runs `studio_frame`
// on the real app and view.
class DeviceMenuGui : public ::testing::Test {
 protected:
  // The profiles are saved before `open_studio` because Studio reads them from the folder; the
  // chooser, view and driver are then set up, and two frames are run before any test looks for
  // items.
  void open(std::vector<Profile> profiles) {
    ASSERT_TRUE(save_profiles(profiles_folder(), profiles));
    app_ = open_studio(scratch_.path(), profiles_folder());
    // No deck probe: its job would disable the firmware items for a moment, at random.
    app_.deck.last_probe = Clock::now();
    // Each question is recorded as "title | filter name | patterns"; with `chosen_` unset the
    // chooser fails, which makes the menu fall back to its typed path field, and an inner empty
    // optional stands for a choice the user cancelled.
    app_.device_menu.choose_file = [this](std::string_view title, const platform::FileFilter& filter)
        -> Result<std::optional<std::filesystem::path>> {
      asked_.push_back(fmt::format("{} | {} | {}", title, filter.name, fmt::join(filter.patterns, " ")));
      if (!chosen_) return fail("no file chooser answered");
      return *chosen_;
    };
    view_ = make_studio_view(test::stand_in_textures());
    // The driver captures `this`; it is declared after `app_` and `view_`, so it is destroyed
    // before the objects its frames use.
    driver_.emplace([this](const platform::GuiEvents& events) { return studio_frame(app_, view_, events); });
    driver_->run_frames(2);
  }
  // "default" has 2 pages of 8 tiles and "code" 1 page of 12, so the 4x2 grid of 8 tiles fits
  // "default" but not "code".
  void SetUp() override { open({menu_profile("default", 2, 8), menu_profile("code", 1, 12)}); }

  std::filesystem::path profiles_folder() const { return scratch_.path() / "profiles"; }
  GuiDriver& gui() { return *driver_; }
  std::string status() const { return app_.status.text; }
  // Paths are read relative to the scratch folder, Studio's data folder here; a file that cannot
  // be read gives nullopt, so `EXPECT_FALSE(data_file(...))` checks that the file is absent.
  std::optional<std::string> data_file(std::string_view name) const {
    auto text = platform::read_file(scratch_.path() / name, test::whole_file);
    if (!text) return std::nullopt;
    return *text;
  }
  // The device menu is opened only when the item is not already shown, one frame lets the opened
  // menu draw, and the driver's AssertionResult is passed on so a failure keeps its message.
  testing::AssertionResult in_menu(std::string_view label) {
    if (!gui().item(label)) {
      auto opened = gui().click_item("device");
      if (!opened) return opened;
      gui().run_frames(1);
    }
    return gui().click_item(label);
  }

  test::ScratchDir scratch_;
  StudioApp app_;
  StudioView view_;
  std::optional<GuiDriver> driver_;
  // Outer empty: the chooser fails; inner empty: the user cancelled; otherwise the path it
  // returns.
  std::optional<std::optional<std::filesystem::path>> chosen_;
  std::vector<std::string> asked_;
};

TEST_F(DeviceMenuGui, AGridThatEveryPageFitsAppliesAtOnceAndUndoes) {
  // "code" holds 12 tiles, which only the 4x3 grid holds: first make it fit.
  app_.profiles[1] = menu_profile("code", 1, 6);
  // Every page fits 8 tiles now, so the grid is applied at once with no reflow question.
  ASSERT_TRUE(in_menu("4x2 - 8 tiles, 80x96"));
  EXPECT_FALSE(gui().item("Reflow")) << "no question when every page fits";
  EXPECT_EQ(app_.grid, (GridRaw{4, 2})) << status();
  EXPECT_EQ(status(), "grid is now 4x2 - 8 tiles, 80x96");
  // device.json is read back from disk, so this checks the file itself.
  EXPECT_EQ(load_settings(scratch_.path()).grid, (GridRaw{4, 2})) << "device.json is written at once";
  EXPECT_TRUE(app_.unsaved);
  // Page 2 keeps its 8 labelled tiles, the last at index 7 being "P2T8".
  ASSERT_EQ(app_.profiles[0].pages.size(), 2U);
  EXPECT_EQ(app_.profiles[0].pages[0].size(), 8U);
  EXPECT_EQ(app_.profiles[0].pages[1][7].label, "P2T8");

  gui().press("Escape");
  // Undo puts back the grid in memory and in device.json, and the pages return to 12 tiles.
  gui().press("Ctrl+Z");
  EXPECT_EQ(status(), "undid: changed the grid");
  EXPECT_EQ(app_.grid, (GridRaw{4, 3}));
  EXPECT_EQ(load_settings(scratch_.path()).grid, (GridRaw{4, 3}));
  ASSERT_EQ(app_.profiles[0].pages.size(), 2U);
  EXPECT_EQ(app_.profiles[0].pages[0].size(), 12U);
}

TEST_F(DeviceMenuGui, PagesThatDoNotFitAskFirst) {
  ASSERT_TRUE(in_menu("4x2 - 8 tiles, 80x96"));
  EXPECT_EQ(app_.grid, (GridRaw{4, 3})) << "nothing changes before the answer";
  ASSERT_TRUE(gui().item("Reflow")) << "\"Pages do not fit\" is open";
  ASSERT_TRUE(app_.device_menu.reflow);
  // The count is of pages that do not fit: "code"'s single page of 12, not the two pages of 8 in
  // "default".
  EXPECT_EQ(app_.device_menu.reflow->pages, 1U) << "only code's page holds more than 8";

  // Cancelling leaves the grid, the pages, the undo stack and the unsaved flag as they were.
  ASSERT_TRUE(gui().click_item("Cancel"));
  EXPECT_FALSE(gui().item("Reflow"));
  EXPECT_EQ(app_.grid, (GridRaw{4, 3}));
  EXPECT_EQ(app_.profiles[1].pages.size(), 1U);
  EXPECT_TRUE(app_.undo_stack.empty());
  EXPECT_FALSE(app_.unsaved);

  ASSERT_TRUE(in_menu("4x2 - 8 tiles, 80x96"));
  // Reflowing splits "code"'s 12 tiles over pages of 8: P1T1 to P1T8 on page 1 and P1T9 to P1T12
  // at indexes 0 to 3 of page 2, so index 3 holds "P1T12".
  ASSERT_TRUE(gui().click_item("Reflow"));
  EXPECT_EQ(app_.grid, (GridRaw{4, 2}));
  EXPECT_EQ(status(), "grid is now 4x2 - 8 tiles, 80x96");
  ASSERT_EQ(app_.profiles[1].pages.size(), 2U);
  EXPECT_EQ(app_.profiles[1].pages[1][3].label, "P1T12");
}

TEST_F(DeviceMenuGui, AStripCornerTakesAnotherReading) {
  ASSERT_TRUE(gui().click_item("device"));
  gui().run_frames(1);
  ASSERT_TRUE(gui().click_item("bottom right"));
  // The corner's list needs two frames before its items are where they are drawn.
  gui().run_frames(2);  // the list measures itself before it settles where it is shown
  ASSERT_TRUE(gui().click_item(fmt::format("bottom right: {}", reading_label(Reading::battery))));
  EXPECT_EQ(status(), "status bar changed - sync to send it to the deck");
  EXPECT_EQ(app_.settings.bar[3], Reading::battery);
  // Only the fourth corner, index 3, changes; the other three keep cpu, ram and down.
  EXPECT_EQ(load_settings(scratch_.path()).bar, (StatusBar{Reading::cpu, Reading::ram, Reading::down, Reading::battery}));
  EXPECT_FALSE(app_.unsaved) << "the strip is no profile edit";
}

TEST_F(DeviceMenuGui, SwitchesWriteTheirFiles) {
  ASSERT_TRUE(in_menu("hold mark"));
  EXPECT_EQ(status(), "hold mark changed - sync to send it to the deck");
  // The file holds "1" or "0" after whatever the switch flipped to, so the test does not depend on
  // the starting value.
  EXPECT_EQ(data_file("deck-holdhint.txt"), app_.device_menu.hold_mark ? "1" : "0");
  const bool hold = app_.device_menu.hold_mark;
  EXPECT_EQ(view_.faces.options.hold_mark, hold) << "the stage draws what the deck will show";

  ASSERT_TRUE(in_menu("notifications"));
  EXPECT_EQ(status(), "notifications off");
  // The file holds the on flag and the seconds, here off with 2 seconds.
  EXPECT_EQ(data_file("deck-notify.txt"), "0 2");
  ASSERT_TRUE(in_menu("notifications"));
  EXPECT_EQ(status(), "notifications on - try: korrimand notify \"ping\" --from Slack");
  EXPECT_EQ(data_file("deck-notify.txt"), "1 2");

  // Each toggle writes deck-usage.txt at once, with "1" for on and "0" for off.
  ASSERT_TRUE(in_menu("usage log"));
  EXPECT_EQ(status(), "usage log on - the oracle learns from here; delete deck-usage.tsv to forget");
  EXPECT_EQ(data_file("deck-usage.txt"), "1");
  ASSERT_TRUE(in_menu("usage log"));
  EXPECT_EQ(status(), "usage log off - the file already written is left alone");
  EXPECT_EQ(data_file("deck-usage.txt"), "0");
}

TEST_F(DeviceMenuGui, NotificationSecondsStayBetweenOneAndTen) {
  ASSERT_TRUE(gui().click_item("device"));
  const auto slider = gui().item("notification seconds");
  ASSERT_TRUE(slider);
  // Dragging 400 pixels past either end clamps the value: 10 on the right, 1 on the left, with
  // notifications still on.
  gui().drag(slider->centre(), ImVec2(slider->max.x + 400, slider->centre().y));
  EXPECT_EQ(data_file("deck-notify.txt"), "1 10");
  ASSERT_TRUE(gui().item("notification seconds"));
  // The slider is looked up again before the second drag for its new centre; the target reuses the
  // first lookup's left edge.
  gui().drag(gui().item("notification seconds")->centre(), ImVec2(slider->min.x - 400, slider->centre().y));
  EXPECT_EQ(data_file("deck-notify.txt"), "1 1");
  EXPECT_EQ(app_.device_menu.notify_seconds, 1);
}

TEST_F(DeviceMenuGui, TheBrightnessIsWrittenWhenTheDragEnds) {
  const auto slider = gui().item("bright");
  ASSERT_TRUE(slider);
  // A drag past the left end ends at 0; the file and the stage's faces follow when the drag ends.
  gui().drag(slider->centre(), ImVec2(slider->min.x - 50, slider->centre().y));
  EXPECT_EQ(app_.device_menu.brightness, 0);
  EXPECT_EQ(data_file("deck-brightness.txt"), "0");
  EXPECT_EQ(status(), "brightness 0% - sync to send it to the deck");
  EXPECT_EQ(view_.faces.options.lift, 0) << "the stage's faces follow at once";
}

TEST_F(DeviceMenuGui, TheCalendarAddressIsCheckedWrittenAndRemoved) {
  // The field is shown again only if the menu closed, cleared with Ctrl+A and Delete, then filled
  // and committed with Enter.
  const auto enter = [&](std::string_view text) {
    if (!gui().item("calendar address")) {
      ASSERT_TRUE(gui().click_item("device"));
    }
    ASSERT_TRUE(gui().click_item("calendar address"));
    gui().press("Ctrl+A");
    gui().press("Delete");
    gui().type(text);
    gui().press("Enter");
  };
  enter("http://calendar.example/basic.ics");
  EXPECT_EQ(status(), "https:// or webcal:// only");
  EXPECT_EQ(app_.status.kind, StatusKind::error);
  EXPECT_FALSE(data_file("deck-calendar.txt"));

  enter("webcal://calendar.example/private-key/basic.ics");
  EXPECT_EQ(status(), "calendar URL saved - the deck picks it up within a minute");
  // The saved address is written with a trailing newline.
  EXPECT_EQ(data_file("deck-calendar.txt"), "webcal://calendar.example/private-key/basic.ics\n");

  // An empty address removes the file, turning the calendar off.
  enter("");
  EXPECT_EQ(status(), "calendar off - the file is removed");
  EXPECT_FALSE(data_file("deck-calendar.txt"));
}

TEST_F(DeviceMenuGui, APackageIsInstalledThroughItsPrompt) {
  const std::string id = "com.example.menuprompt";
  scratch_.write("lights.korrimand", test::package_text(id, {{"permissions", {"network"}}}));
  // With a path in `chosen_` the chooser answers, so no path field is needed.
  chosen_ = std::optional(scratch_.path() / "lights.korrimand");

  ASSERT_TRUE(in_menu("Install a package..."));
  ASSERT_EQ(asked_.size(), 1U);
  EXPECT_EQ(asked_[0], "Choose a package | Korrimand package (*.korrimand) | *.korrimand");
  ASSERT_TRUE(gui().item("Install")) << status();
  ASSERT_TRUE(gui().click_item("Cancel"));
  // Cancelling the prompt installs nothing, so the package's enabled path does not exist.
  EXPECT_FALSE(std::filesystem::exists(package_paths(id).enabled)) << "refusing writes nothing";

  ASSERT_TRUE(in_menu("Install a package..."));
  ASSERT_TRUE(gui().click_item("Install"));
  // The summary is taken from the manifest of the same file, so the expected text follows whatever
  // the package provides.
  EXPECT_EQ(status(), fmt::format("installed Lights 1.2.0 - {}", provides_summary(*load_manifest(*chosen_.value()))));
  EXPECT_TRUE(std::filesystem::exists(package_paths(id).enabled));
  // Exactly the permission the package asked for is granted.
  EXPECT_EQ(granted_permissions(id), std::vector<Permission>{Permission::network});
  EXPECT_FALSE(gui().item("Install")) << "the dialog closed";
  // The package is removed so it does not stay installed after the test.
  ASSERT_TRUE(remove_package(id));
}

TEST_F(DeviceMenuGui, APackageWithMissingDependenciesIsInstalledAndSaysSo) {
  const std::string id = "com.example.menudepends";
  scratch_.write("needs.korrimand",
                 test::package_text(id, {{"dependsOn", {{{"id", "com.example.absent"}}, {{"id", "com.example.gone"}}}}}));
  chosen_ = std::optional(scratch_.path() / "needs.korrimand");
  ASSERT_TRUE(in_menu("Install a package..."));
  ASSERT_TRUE(gui().click_item("Install"));
  // The name and version come from the fixture's defaults, since only the id and the two absent
  // dependencies are given; the count is 2.
  EXPECT_EQ(status(), "installed Lights 1.2.0 - but it depends on 2 package(s) that are not here");
  ASSERT_TRUE(remove_package(id));
}

TEST_F(DeviceMenuGui, WithoutAFileChooserAPathFieldAsks) {
  // The file is cut off inside its JSON, so opening it fails as "not a package".
  scratch_.write("broken.korrimand", "{\"id\": ");
  ASSERT_TRUE(in_menu("Install a package..."));
  ASSERT_TRUE(gui().click_item("file path")) << "the fallback field is shown";
  gui().type(utf8_of(scratch_.path() / "broken.korrimand"));
  ASSERT_TRUE(gui().click_item("Open"));
  // A refused path keeps the prompt with its failure and opens no install dialog.
  ASSERT_TRUE(app_.device_menu.path_prompt) << "the field stays for another try";
  EXPECT_TRUE(app_.device_menu.path_prompt->failure.starts_with("not a package: ")) << app_.device_menu.path_prompt->failure;
  EXPECT_TRUE(gui().item("file path refused"));
  EXPECT_FALSE(gui().item("Install"));
}

// A refusal is said beside what caused it, and what the user typed stays there to be corrected.
TEST_F(DeviceMenuGui, ThePathFieldHasTheKeyboardAndEnterAndEscapeAnswerTheDialogs) {
  const std::string id = "com.example.menukeys";
  scratch_.write("keys.korrimand", test::package_text(id));
  ASSERT_TRUE(in_menu("Install a package..."));
  ASSERT_TRUE(gui().item("file path"));
  // The text reaches the field with no click, since the field already has the keyboard.
  gui().type(utf8_of(scratch_.path() / "keys.korrimand"));
  ASSERT_TRUE(app_.device_menu.path_prompt);
  EXPECT_EQ(app_.device_menu.path_prompt->text, utf8_of(scratch_.path() / "keys.korrimand")) << "typed without a click";
  // Enter opens the typed path and closes the field, and the install prompt then waits for its own
  // answer.
  gui().press("Enter");
  EXPECT_FALSE(gui().item("file path"));
  ASSERT_TRUE(gui().item("Install")) << "Enter opened the package, and the prompt waits for its own answer";
  // Escape closes the install prompt without installing.
  gui().press("Escape");
  EXPECT_FALSE(gui().item("Install"));
  EXPECT_FALSE(std::filesystem::exists(package_paths(id).enabled)) << "Escape installs nothing";

  ASSERT_TRUE(in_menu("Install a package..."));
  // Escape on the path field drops the prompt itself.
  gui().press("Escape");
  EXPECT_FALSE(gui().item("file path"));
  EXPECT_FALSE(app_.device_menu.path_prompt);

  ASSERT_TRUE(in_menu("4x2 - 8 tiles, 80x96"));
  ASSERT_TRUE(gui().item("Reflow"));
  // On "Pages do not fit" Escape cancels and Enter reflows: the grid stays 4x3, then becomes 4x2.
  gui().press("Escape");
  EXPECT_FALSE(gui().item("Reflow"));
  EXPECT_EQ(app_.grid, (GridRaw{4, 3}));
  ASSERT_TRUE(in_menu("4x2 - 8 tiles, 80x96"));
  gui().press("Enter");
  EXPECT_EQ(app_.grid, (GridRaw{4, 2}));

  ASSERT_TRUE(gui().click_item("about"));
  ASSERT_TRUE(gui().item("about Studio"));
  gui().press("Escape");
  EXPECT_FALSE(gui().item("about Studio"));
  EXPECT_FALSE(app_.device_menu.about);
}

TEST_F(DeviceMenuGui, ARefusedCalendarAddressIsExplainedUnderTheField) {
  ASSERT_TRUE(gui().click_item("device"));
  ASSERT_TRUE(gui().click_item("calendar address"));
  // Typing into the field with nothing cleared works because it starts empty.
  gui().type("http://calendar.example/basic.ics");
  gui().press("Enter");
  // The menu can close after Enter, so it is opened again to reach the field.
  if (!gui().item("calendar address")) {
    ASSERT_TRUE(gui().click_item("device"));
  }
  ASSERT_TRUE(gui().item("calendar address refused")) << "the reason is under the field";
  EXPECT_EQ(app_.device_menu.calendar_refusal, "https:// or webcal:// only - this address is not saved");
  EXPECT_EQ(app_.device_menu.calendar_text, "http://calendar.example/basic.ics");
  EXPECT_FALSE(data_file("deck-calendar.txt"));

  ASSERT_TRUE(gui().click_item("calendar address"));
  gui().press("Home");
  gui().press("Right");
  gui().press("Right");
  gui().press("Right");
  gui().press("Right");
  gui().type("s");
  gui().press("Enter");
  EXPECT_EQ(data_file("deck-calendar.txt"), "https://calendar.example/basic.ics\n");
  if (!gui().item("calendar address")) {
    ASSERT_TRUE(gui().click_item("device"));
  }
  // Once the address is saved, the refusal under the field is gone.
  EXPECT_FALSE(gui().item("calendar address refused"));
}

TEST_F(DeviceMenuGui, AnInstallThatFailsKeepsItsDialogOpen) {
  const std::string id = "com.example.menumoved";
  scratch_.write("moved.korrimand", test::package_text(id));
  const auto file = scratch_.path() / "moved.korrimand";
  chosen_ = std::optional(file);
  ASSERT_TRUE(in_menu("Install a package..."));
  // The file is read after the prompt opened and then deleted, so the failure comes at install
  // time, and the text is kept to write it back.
  const auto text = platform::read_file(file, test::whole_file);
  ASSERT_TRUE(text);
  std::filesystem::remove(file);

  // A failed install keeps the dialog open with its reason, and nothing is installed.
  ASSERT_TRUE(gui().click_item("Install"));
  EXPECT_TRUE(gui().item("Install")) << "the dialog stays open";
  EXPECT_TRUE(gui().item("install failed")) << "and says why inside it";
  ASSERT_TRUE(app_.device_menu.package);
  EXPECT_TRUE(app_.device_menu.package->failure.starts_with("install failed: ")) << app_.device_menu.package->failure;
  EXPECT_FALSE(std::filesystem::exists(package_paths(id).enabled));

  scratch_.write("moved.korrimand", *text);
  // With the file back, the same dialog installs on the next click.
  ASSERT_TRUE(gui().click_item("Install"));
  EXPECT_FALSE(gui().item("Install")) << "put back, the file installs";
  EXPECT_TRUE(std::filesystem::exists(package_paths(id).enabled));
  ASSERT_TRUE(remove_package(id));
}

TEST_F(DeviceMenuGui, ATypedPathWithNoFileKeepsTheFieldOpen) {
  scratch_.write("lights.korrimand", test::package_text("com.example.menutyped"));
  ASSERT_TRUE(in_menu("Install a package..."));
  ASSERT_TRUE(gui().click_item("file path"));
  // The typed name lacks the "s" of the file written above, so nothing exists at that path.
  const auto missing = scratch_.path() / "light.korrimand";
  gui().type(utf8_of(missing));
  ASSERT_TRUE(gui().click_item("Open"));
  EXPECT_TRUE(gui().item("file path refused"));
  ASSERT_TRUE(app_.device_menu.path_prompt);
  EXPECT_EQ(app_.device_menu.path_prompt->failure, fmt::format("there is no file at {}", utf8_of(missing)));

  ASSERT_TRUE(gui().click_item("file path"));
  gui().press("End");
  for (int i = 0; i < 9; ++i) gui().press("Left");  // before ".korrimand"
  // This tenth step puts the cursor just before the dot, as ".korrimand" has ten characters, so
  // "s" turns "light.korrimand" into "lights.korrimand".
  gui().press("Left");
  gui().type("s");
  ASSERT_TRUE(gui().click_item("Open"));
  EXPECT_FALSE(gui().item("file path")) << app_.status.text;
  EXPECT_TRUE(gui().item("Install")) << "the corrected path opened the package";
}

TEST_F(DeviceMenuGui, AboutShowsTheFactsAndCopiesThem) {
  ASSERT_TRUE(gui().click_item("about"));
  ASSERT_TRUE(gui().item("about Studio"));
  // Six facts; the fifth, the install place, is not checked by value but is used in the clipboard
  // text.
  const auto facts = about_facts(app_);
  ASSERT_EQ(facts.size(), 6U);
  EXPECT_EQ(facts[0], (std::pair<std::string, std::string>{"Studio", "0.2.1"}));
  EXPECT_EQ(facts[1], (std::pair<std::string, std::string>{"firmware", "0.2.1 (bundled)"}));
  EXPECT_EQ(facts[2], (std::pair<std::string, std::string>{"protocol", "3"}));
  EXPECT_EQ(facts[3], (std::pair<std::string, std::string>{"deck", "not connected"}));
  EXPECT_EQ(facts[5], (std::pair<std::string, std::string>{"data", utf8_of(scratch_.path())}));
  ASSERT_TRUE(gui().click_item("copy details"));
  EXPECT_EQ(status(), "details copied - paste them into the report");
  // The clipboard is read through ImGui, so the driver's context must be the current one first.
  ImGui::SetCurrentContext(gui().context());
  EXPECT_EQ(std::string(ImGui::GetClipboardText()),
            fmt::format("Studio: 0.2.1\nfirmware: 0.2.1 (bundled)\nprotocol: 3\ndeck: not connected\ninstall: {}\ndata: {}\n",
                        facts[4].second, utf8_of(scratch_.path())));
  ASSERT_TRUE(gui().click_item("Close"));
  EXPECT_FALSE(gui().item("about Studio"));
}

}  // namespace
}  // namespace korrimand::studio
