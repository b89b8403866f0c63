#pragma once
// `korrimand run` as a separate process against a virtual deck, for the daemon's end-to-end tests:
// a private runtime folder and data folder, the deck started with the test's options, the daemon's
// output kept in a file the test reads as it grows.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "picture/image.h"
#include "platform/files.h"
#include "profile/grid.h"
#include "render/canvas.h"
#include "support/built_paths.h"
#include "support/process.h"
#include "support/scoped_runtime.h"
#include "support/virtual_deck.h"

namespace korrimand::test {

class DaemonProcess : public testing::Test {
 protected:
  ScopedRuntimeDir runtime;
  ScratchDir scratch;
  std::unique_ptr<platform::ChildProcess> deck;
  std::unique_ptr<platform::ChildProcess> daemon;
  std::string deck_name = "daemon-deck";
  // What the daemon and the verbs see besides the private folders; empty means none.
  std::string bus_address;
  std::string display;
  std::vector<std::string> extra_environment;  ///< more variables for the daemon and the verbs

  std::filesystem::path data() const { return scratch.path() / "app" / "Korrimand"; }
  std::filesystem::path daemon_output() const { return scratch.path() / "daemon.out"; }

  void SetUp() override { ASSERT_EQ(korrimand({"version"}).exit_code, 0); }  // the starter profiles

  // `json` alone in the profiles folder, as default.json: the profile followed for any window.
  void use_only_profile(const std::string& json) const {
    const auto profiles = data() / "profiles";
    for (const auto& entry : std::filesystem::directory_iterator(profiles)) {
      if (entry.path().extension() == ".json") std::filesystem::remove(entry.path());
    }
    ASSERT_TRUE(platform::replace_file(profiles / "default.json", json));
  }

  void start_deck(const std::vector<std::string>& options = {}) {
    auto started = start_virtual_deck(deck_name, scratch.path() / "card", options, scratch.path() / "deck.out");
    ASSERT_TRUE(started.has_value()) << started.error().render();
    deck = std::move(*started);
  }

  // A home of the test's own as well: the daemon writes the log-in entry there.
  std::filesystem::path home() const { return scratch.path() / "home"; }
  std::filesystem::path config_home() const { return scratch.path() / "config"; }

  std::vector<std::string> environment() const {
    std::vector<std::string> variables{"APPDATA=" + (scratch.path() / "app").string(),
                                       "XDG_RUNTIME_DIR=" + runtime.path().string(), "HOME=" + home().string(),
                                       "XDG_CONFIG_HOME=" + config_home().string(),
                                       "DBUS_SESSION_BUS_ADDRESS=" + bus_address, "DISPLAY=" + display};
    variables.insert(variables.end(), extra_environment.begin(), extra_environment.end());
    return variables;
  }

  // True once `done` holds, checked every 20 ms within `limit`.
  static bool eventually(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  ProcessResult korrimand(std::vector<std::string> args) const {
    std::vector<std::string> argv{"/usr/bin/env"};
    for (const auto& variable : environment()) argv.push_back(variable);
    argv.push_back(test::built::program);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv);
  }

  void start_daemon() {
    auto arguments = environment();
    arguments.push_back(test::built::program);
    arguments.push_back("run");
    auto started = platform::start_child("/usr/bin/env", arguments, daemon_output());
    ASSERT_TRUE(started.has_value()) << started.error().render();
    daemon = std::move(*started);
  }

  std::string output() const { return read_text(daemon_output()); }

  std::size_t count(std::string_view line) const {
    const auto text = output();
    std::size_t found = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++found;
    return found;
  }

  // True once the daemon's output holds `line` `times` times, within `limit`.
  bool wait_for_line(std::string_view line, std::chrono::milliseconds limit = std::chrono::seconds(10),
                     std::size_t times = 1) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (count(line) >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  CtlResult ctl(const std::vector<std::string>& words) const { return deck_ctl(deck_name, words); }

  nlohmann::json deck_state() const { return nlohmann::json::parse(ctl({"state"}).output, nullptr, false); }

  // What the panel shows now, kept as NAME(.png) in the scratch folder; empty when it cannot be had.
  Canvas screenshot(const std::string& name = "panel") const {
    const auto shot = scratch.path() / (name.ends_with(".png") ? name : name + ".png");
    EXPECT_EQ(ctl({"screenshot", shot.string()}).exit_code, 0);
    const auto picture = decode_image(read_text(shot));
    return picture ? image_to_canvas(*picture) : Canvas{};
  }

  // Where slot `slot` sits on the screen, in the grid of the deck's configuration.
  TileRect slot_rect(int slot) const {
    const std::string grid = deck_state()["config"]["grid"];
    const auto x = grid.find('x');
    return tile_rect(std::stoi(grid.substr(0, x)), std::stoi(grid.substr(x + 1)), slot);
  }

  // Within the RGB565 rounding of the deck's screen and a little blending.
  static bool near(Rgb colour, Rgb wanted) {
    const auto close = [](int a, int b) { return std::abs(a - b) <= 24; };
    return close(colour.red, wanted.red) && close(colour.green, wanted.green) && close(colour.blue, wanted.blue);
  }

  // The share of the pixels of `rect` near `colour`: a tile's fill shows around its label.
  static double share_near(const Canvas& shot, const TileRect& rect, Rgb colour) {
    int found = 0;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      for (int x = rect.x; x < rect.x + rect.width; ++x) found += near(pixel_at(shot, x, y), colour) ? 1 : 0;
    }
    return static_cast<double>(found) / (rect.width * rect.height);
  }
};

}  // namespace korrimand::test
