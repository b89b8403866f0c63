#include "link/discovery.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korrimand::link
