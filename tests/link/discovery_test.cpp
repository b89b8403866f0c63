#include "link/discovery.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/deck_line.h"
#include "ports/virtual_ports.h"
#include "support/process.h"
#include "support/scoped_runtime.h"

namespace korrimand::link {
namespace {

platform::SerialPortInfo usb(const char* name, std::uint16_t vendor, std::uint16_t product) {
  return {name, true, vendor, product, false};
}

TEST(DiscoveryTest, CandidatesAreTheBoardsSketchesFirst) {
  const std::vector<platform::SerialPortInfo> ports = {
      {"/dev/ttyS0", false, 0x2341, 0x8036, false},  // not USB: ids mean nothing
      usb("/dev/ttyACM0", 0x2341, 0x0036),           // a bootloader
      usb("/dev/ttyUSB0", 0x0403, 0x6001),           // another vendor
      usb("/dev/ttyACM1", 0x2341, 0x8036),
      usb("/dev/ttyACM2", 0x2341, 0x0043),
      usb("/dev/pts/4", 0x2341, 0x8036),
  };
  EXPECT_EQ(candidate_ports(ports),
            (std::vector<std::string>{"/dev/ttyACM1", "/dev/pts/4", "/dev/ttyACM0", "/dev/ttyACM2"}));
  EXPECT_TRUE(candidate_ports({}).empty());
}

// A deck killed outright leaves its registry entry behind, and a new, unrelated terminal may get the
// device it names: discovery must never greet that terminal, and the entry goes.
TEST(DiscoveryTest, AnEntryNoLivingDeckHoldsIsRemovedAndNeverOpened) {
  test::ScopedRuntimeDir runtime;
  auto terminal = platform::open_deck_line();
  ASSERT_TRUE(terminal) << terminal.error().render();
  auto folder = ports::virtual_ports_dir();
  ASSERT_TRUE(folder) << folder.error().render();
  const auto entry = *folder / "killed.port";
  test::spit(entry, ports::format_port_entry({"killed", (*terminal)->device(), board_vendor_id, sketch_product_id}));

  EXPECT_TRUE(list_candidates([](std::string_view) {}).empty());
  EXPECT_FALSE(std::filesystem::exists(entry));
  test::spit(entry, ports::format_port_entry({"killed", (*terminal)->device(), board_vendor_id, sketch_product_id}));
  EXPECT_FALSE(discover().has_value());
  EXPECT_FALSE(std::filesystem::exists(entry));

  std::array<std::uint8_t, 64> written{};
  auto got = (*terminal)->read(written);
  ASSERT_TRUE(got) << got.error().render();
  EXPECT_EQ(*got, 0u) << "discovery wrote to a terminal no deck holds";
}

}  // namespace
}  // namespace korrimand::link
