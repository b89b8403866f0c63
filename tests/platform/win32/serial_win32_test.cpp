// COM ports on Windows. A port that reaches a virtual deck exists only when scripts/wine-virtual-deck
// (or scripts/test) has linked one to the deck's pseudo-terminal and names it in
// KORRIMAND_TEST_COM_PORT; Wine cannot make a pseudo-terminal from inside.

#include "platform/serial.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "link/handshake.h"
#include "platform/win32/usb_hardware_id.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

// Checks the USB hardware-ID parser against a table of IDs, the COM port listing and lookups of
// names that must not exist, and, given a virtual deck's port, opening, exclusive use, the hello
// exchange and timed reads. Each HardwareIdCase says whether vendor and product should be found
// and, if so, which; the fixture supplies the port name or skips.
struct HardwareIdCase {
  const char* id;
  bool found;
  std::uint16_t vendor;
  std::uint16_t product;
};

class UsbHardwareIds : public testing::TestWithParam<HardwareIdCase> {};

// Vendor and product are compared only when the case expects a match; otherwise only their absence
// is checked.
TEST_P(UsbHardwareIds, ReadsVendorAndProduct) {
  const HardwareIdCase& c = GetParam();
  const auto ids = parse_usb_hardware_id(c.id);
  ASSERT_EQ(ids.has_value(), c.found);
  if (c.found) {
    EXPECT_EQ(*ids, (UsbIds{c.vendor, c.product}));
  }
}

// Accepted: IDs with extra parts after PID, lower case, and FTDIBUS's + separators. Refused: no
// VID at all, VID without PID, a two-digit VID, non-hex digits, and VID_ glued to other letters.
INSTANTIATE_TEST_SUITE_P(Table, UsbHardwareIds,
                         testing::Values(HardwareIdCase{"USB\\VID_2341&PID_8036&REV_0100&MI_00", true, 0x2341, 0x8036},
                                         HardwareIdCase{"USB\\VID_2341&PID_0036", true, 0x2341, 0x0036},
                                         HardwareIdCase{"usb\\vid_2a03&pid_8036", true, 0x2A03, 0x8036},
                                         HardwareIdCase{"FTDIBUS\\VID_0403+PID_6001+A12345A\\0000", true, 0x0403, 0x6001},
                                         HardwareIdCase{"ACPI\\PNP0501", false, 0, 0},
                                         HardwareIdCase{"USB\\VID_2341", false, 0, 0},
                                         HardwareIdCase{"USB\\VID_23&PID_8036", false, 0, 0},
                                         HardwareIdCase{"USB\\VID_GGGG&PID_8036", false, 0, 0},
                                         HardwareIdCase{"USB\\XVID_2341&PID_8036", false, 0, 0}));

// An empty listing passes; any port listed must be named COM-something.
TEST(ComPorts, ListingSucceeds) {
  auto ports = list_serial_ports();
  ASSERT_TRUE(ports) << ports.error().render();
  for (const auto& port : *ports) EXPECT_TRUE(port.name.starts_with("COM")) << port.name;
}

// Each of these must be refused: an unassigned COM number, a Unix device path, a non-COM device
// name and an empty name.
TEST(ComPorts, OnlyDefinedComNamesExist) {
  EXPECT_FALSE(serial_device_exists("COM250"));
  EXPECT_FALSE(serial_device_exists("/dev/pts/0"));
  EXPECT_FALSE(serial_device_exists("LPT1"));
  EXPECT_FALSE(serial_device_exists(""));
}

// A port that does not exist must not be reported as busy, which would send the user looking for
// another program.
TEST(ComPorts, OpeningAMissingPortGivesTheSystemsReason) {
  auto port = open_serial_port("COM250", SerialSettings{});
  ASSERT_FALSE(port);
  EXPECT_FALSE(port.error().render().empty());
  EXPECT_NE(port.error().render(), "the port is in use by another program");
}

// The COM port of a running virtual deck, or a skip that says how to get one.
class VirtualDeckPort : public testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running without a port.
  void SetUp() override {
    const char* name = std::getenv("KORRIMAND_TEST_COM_PORT");
    if (name == nullptr || *name == '\0') {
      GTEST_SKIP() << "no virtual deck: run scripts/wine-virtual-deck and set KORRIMAND_TEST_COM_PORT";
    }
    port_name = name;
  }
  std::string port_name;
};

TEST_F(VirtualDeckPort, TheNameExistsAndTheDeckAnswersHello) {
  EXPECT_TRUE(serial_device_exists(port_name));
  auto port = open_serial_port(port_name, SerialSettings{});
  ASSERT_TRUE(port) << port.error().render();
  EXPECT_EQ((*port)->name(), port_name);
  EXPECT_TRUE((*port)->set_dtr(false));  // no DTR line on a pseudo-terminal: not an error
  EXPECT_TRUE((*port)->set_dtr(true));
  std::array<std::uint8_t, 64> nothing{};
  // Drains any bytes already waiting, so hello reads only the deck's answer.
  auto stale = (*port)->read_available(nothing);
  ASSERT_TRUE(stale) << stale.error().render();
  auto link = link::make_link(std::move(*port));
  auto info = link::hello(link);
  ASSERT_TRUE(info) << info.error().render();
  EXPECT_EQ(info->protocol, 3);
}

TEST_F(VirtualDeckPort, ASecondOpenIsRefusedAsInUseUntilTheFirstCloses) {
  auto first = open_serial_port(port_name, SerialSettings{});
  ASSERT_TRUE(first) << first.error().render();
  auto second = open_serial_port(port_name, SerialSettings{});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().render(), "the port is in use by another program");
  // Resetting the first handle closes the port, after which a new open must succeed.
  first->reset();
  auto again = open_serial_port(port_name, SerialSettings{});
  EXPECT_TRUE(again) << again.error().render();
}

TEST_F(VirtualDeckPort, AReadWithNothingToReadReturnsNothingAfterItsTimeout) {
  // A 20 ms read timeout, so the blocking read below returns quickly.
  auto port = open_serial_port(port_name, SerialSettings{115200, 20ms, true});
  ASSERT_TRUE(port) << port.error().render();
  std::array<std::uint8_t, 16> into{};
  auto got = (*port)->read_available(into);
  ASSERT_TRUE(got) << got.error().render();
  // After the drain nothing is pending, so the read must end at its timeout with zero bytes rather
  // than an error.
  auto waited = (*port)->read(into);
  ASSERT_TRUE(waited) << waited.error().render();
  EXPECT_EQ(*waited, 0u);
}

}  // namespace
}  // namespace korrimand::platform
