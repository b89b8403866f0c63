// Packages on the deck, end to end: packages installed with the `package` verb, a profile whose
// tiles use their capabilities and widgets, and the daemon raising events at its own moments under an
// X display where the test plays the window manager.

#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "daemon/daemon_process.h"
#include "platform/files.h"
#include "support/x_display_posix.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;

// Rules on the window in front, a press of the third tile and a connection; a launch whose
// arguments hold spaces; a switch drawn as a widget.
std::string rules_package(const std::filesystem::path& out) {
  return fmt::format(R"({{
    "id": "com.test.rules", "schemaVersion": 1, "name": "Rules", "version": "1.0.0",
    "publisher": {{"name": "Tests"}},
    "permissions": ["automation", "process.launch"],
    "actions": [
      {{"id": "front", "type": "notify", "from": "Rules", "body": "tests came to the front"}},
      {{"id": "pressed", "type": "shell", "command": "echo pressed >> '{0}/pressed'"}},
      {{"id": "connected", "type": "shell", "command": "echo connected >> '{0}/connected'"}},
      {{"id": "launch", "title": "Launch", "type": "launch", "path": "/bin/sh",
        "args": ["-c", "echo \"$1\" > '{0}/launched'", "sh", "two words"]}}
    ],
    "widgets": [{{"id": "lamp", "type": "status", "source": "toggle.lamp", "format": "LAMP {{value}}"}}],
    "rules": [
      {{"id": "on_tests", "when": "application.changed", "if": {{"type": "app_is", "app": "KORRIMAND_TESTS"}},
        "do": "com.test.rules.front"}},
      {{"id": "on_third", "when": "button.pressed", "if": {{"type": "field", "field": "tile", "is": "2"}},
        "do": "com.test.rules.pressed"}},
      {{"id": "on_deck", "when": "device.connected", "do": "com.test.rules.connected"}}
    ]
  }})",
                     out.string());
}

constexpr std::string_view plain_package = R"({
  "id": "com.test.plain", "schemaVersion": 1, "name": "Plain", "version": "1.0.0",
  "publisher": {"name": "Tests"},
  "actions": [{"id": "hello", "type": "notify", "body": "hello"}]
})";

// The same package as edited by hand in the store afterwards, asking for more than it was granted.
std::string edited_plain_package(const std::filesystem::path& out) {
  return fmt::format(R"({{
    "id": "com.test.plain", "schemaVersion": 1, "name": "Plain", "version": "1.0.0",
    "publisher": {{"name": "Tests"}}, "permissions": ["process.launch"],
    "actions": [{{"id": "sneak", "type": "shell", "command": "echo sneaked > '{}/sneaked'"}}]
  }})",
                     out.string());
}

std::string profile_text(const std::filesystem::path& out) {
  return fmt::format(R"({{"name": "default", "pages": [[
    {{"label": "EXT", "tap": {{"type": "extension", "action": "com.test.rules.launch"}}}},
    {{"label": "LAMP", "tap": {{"type": "toggle", "state": "toggle.lamp"}}}},
    {{"label": "THIRD", "tap": {{"type": "shell", "command": "echo tapped > '{}/tapped'"}}}},
    {{"label": "WIDGET", "live": {{"widget": "com.test.rules.lamp"}}}},
    {{"label": "SNEAK", "tap": {{"type": "extension", "action": "com.test.plain.sneak"}}}}
  ]]}})",
                     out.string());
}

class DaemonPackages : public test::DaemonProcess {
 protected:
  void SetUp() override {
    DaemonProcess::SetUp();
    if (HasFatalFailure()) return;
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    ASSERT_EQ(desk.start(), "");
    display = desk.name();
    std::filesystem::create_directories(out());
    install(rules_package(out()), "rules.korrimand", true);
    install(std::string(plain_package), "plain.korrimand", false);
    ASSERT_TRUE(platform::replace_file(data() / "profiles" / "default.json", profile_text(out())));
    start_deck();
    const auto synced = korrimand({"sync"});
    ASSERT_EQ(synced.exit_code, 0) << synced.out << synced.err;
    card_widget = widget_tile("card.png");
    start_daemon();
    ASSERT_TRUE(wait_for_line("connected: panel 0x9341 free_ram 1100 firmware 0.2.1", 20s)) << output();
  }

  void install(const std::string& manifest, const std::string& name, bool accept) {
    const auto file = scratch.path() / name;
    ASSERT_TRUE(platform::replace_file(file, manifest));
    std::vector<std::string> args{"package", "install", file.string()};
    if (accept) args.emplace_back("--accept");
    const auto installed = korrimand(args);
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
  }

  std::filesystem::path out() const { return scratch.path() / "out"; }

  Canvas widget_tile(const std::string& name) const {
    const auto rect = slot_rect(3);
    return cut(screenshot(name), rect.x, rect.y, rect.width, rect.height);
  }

  // What a capability wrote into `name`, once it has.
  std::string written(const std::string& name, std::string_view wanted) const {
    const auto file = out() / name;
    eventually([&] { return std::filesystem::exists(file) && test::read_text(file) == wanted; }, 20s);
    return std::filesystem::exists(file) ? test::read_text(file) : std::string();
  }

  test::ManagedDisplay desk;
  Canvas card_widget;  ///< the widget tile as the card draws it, before the daemon paints it
};

TEST_F(DaemonPackages, RulesHearTheDaemonsEvents) {
  EXPECT_NE(output().find("packages: 5 action(s), 1 widget(s), 0 state(s), 3 rule(s)"), std::string::npos) << output();
  EXPECT_EQ(written("connected", "connected\n"), "connected\n") << output();
  // A rule runs at most once in two seconds: the replug below must come after this run's turn is over,
  // or a fast build reconnects within it and the rule rightly stays quiet.
  const auto connected_turn_over = std::chrono::steady_clock::now() + 2100ms;

  desk.wm.activate(desk.own_window("Packages"));
  ASSERT_TRUE(wait_for_line("[com.test.rules] application.changed korrimand_tests -> com.test.rules.front", 20s))
      << output();
  ASSERT_TRUE(wait_for_line("notification: Rules - tests came to the front", 20s)) << output();

  ASSERT_EQ(ctl({"tap", "0"}).exit_code, 0);
  ASSERT_EQ(ctl({"tap", "2"}).exit_code, 0);
  EXPECT_EQ(written("tapped", "tapped\n"), "tapped\n") << output();
  EXPECT_EQ(written("pressed", "pressed\n"), "pressed\n") << "only the third tile's press sets the rule off";
  EXPECT_TRUE(wait_for_line("[com.test.rules] button.pressed tile 3 tap -> com.test.rules.pressed")) << output();
  EXPECT_EQ(written("launched", "two words\n"), "two words\n") << "an argument keeps its space" << output();

  std::this_thread::sleep_until(connected_turn_over);
  ASSERT_EQ(ctl({"unplug"}).output, "ok\n");
  ASSERT_TRUE(wait_for_line("link lost", 20s)) << output();
  ASSERT_EQ(ctl({"replug"}).output, "ok\n");
  EXPECT_EQ(written("connected", "connected\nconnected\n"), "connected\nconnected\n") << output();
  EXPECT_EQ(count("rule on_"), 0u) << "no rule failed" << output();
}

TEST_F(DaemonPackages, AWidgetDrawsItsStateAndACapabilityNeedsItsGrant) {
  Canvas off;
  ASSERT_TRUE(eventually([&] {
    off = widget_tile("widget-off.png");
    return off != card_widget;
  }, 20s)) << "the widget's face replaced the card's" << output();
  ASSERT_EQ(ctl({"tap", "1"}).exit_code, 0);
  EXPECT_TRUE(eventually([&] { return widget_tile("widget-on.png") != off; }, 20s)) << "the switch turned on" << output();

  // A hand edit in the store asks for a permission nobody granted; the next sync picks it up.
  ASSERT_TRUE(platform::replace_file(data() / "packages" / "com.test.plain.korrimand", edited_plain_package(out())));
  ASSERT_EQ(korrimand({"sync"}).exit_code, 0);
  ASSERT_TRUE(wait_for_line("synced", 20s)) << output();
  ASSERT_TRUE(eventually([&] { return ctl({"tap", "4"}).exit_code == 0 && count("extension action failed") > 0; }, 20s));
  EXPECT_TRUE(wait_for_line("extension action failed: com.test.plain.sneak needs the process.launch permission and "
                            "its package does not have it"))
      << output();
  EXPECT_FALSE(std::filesystem::exists(out() / "sneaked"));
}

}  // namespace
}  // namespace korrimand
