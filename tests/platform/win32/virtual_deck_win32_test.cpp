// korrimand-virtual-deck.exe as a process under the test's own runtime folder: it registers its line
// by its pipe name, the port list carries it as a deck, the companion greets it over that line, and
// its control channel answers from the same path the `ctl` client derives.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "base/utf8_path.h"
#include "link/handshake.h"
#include "platform/child_process.h"
#include "platform/request_channel.h"
#include "platform/serial.h"
#include "ports/virtual_ports.h"
#include "support/built_paths.h"
#include "support/scoped_runtime.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

// The deck's entry among the live ones, looked at until `limit` passes (at least once).
std::optional<ports::VirtualPortEntry> registered_deck(const std::string& name, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const auto& entry : ports::list_virtual_ports({})) {
      if (entry.name == name) return entry;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

TEST(WindowsVirtualDeck, ServesItsLineAndItsControlChannel) {
  test::ScopedRuntimeDir runtime;
  const std::string name = "pipedeck";
  auto deck = start_child(test::built::virtual_deck,
                          {"--name", name, "--firmware", "0.1.7", "--card", utf8_of(runtime.path() / "card")},
                          runtime.path() / "deck.out");
  ASSERT_TRUE(deck) << deck.error().render();
  const auto entry = registered_deck(name, 20s);
  ASSERT_TRUE(entry) << "the deck never registered its port";
  EXPECT_TRUE(entry->device.starts_with("\\\\.\\pipe\\")) << entry->device;
  EXPECT_EQ(entry->product_id, 0x8036);

  auto listed = ports::list_ports({});
  ASSERT_TRUE(listed) << listed.error().render();
  const auto as_port = std::find_if(listed->begin(), listed->end(), [&](const auto& port) { return port.name == entry->device; });
  ASSERT_NE(as_port, listed->end());
  EXPECT_TRUE(as_port->usb && as_port->is_virtual);

  auto port = open_serial_port(entry->device, SerialSettings{});
  ASSERT_TRUE(port) << port.error().render();
  auto link = link::make_link(std::move(*port));
  auto info = link::hello(link);
  ASSERT_TRUE(info) << info.error().render();
  EXPECT_EQ(info->protocol, 3);
  EXPECT_EQ(link::firmware_text(*info), "0.1.7");

  auto folder = ports::virtual_ports_dir();
  ASSERT_TRUE(folder) << folder.error().render();
  auto state = send_request(*folder / (name + ".ctl"), "state", 5s);
  ASSERT_TRUE(state) << state.error().render();
  EXPECT_NE(state->find("\"mode\": \"sketch\""), std::string::npos) << *state;
  EXPECT_NE(state->find("\"firmware\": \"0.1.7\""), std::string::npos) << *state;

  (*deck)->terminate();
  EXPECT_TRUE((*deck)->wait(10s).has_value());
  // The line went with the process: the registry's entry, if left behind, is passed over.
  EXPECT_FALSE(serial_device_exists(entry->device));
  EXPECT_FALSE(registered_deck(name, 0ms));
}

}  // namespace
}  // namespace korrimand::platform
