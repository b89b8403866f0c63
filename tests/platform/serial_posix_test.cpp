// Opening ports by Linux device names.

#include "platform/serial.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korrimand::platform {
namespace {

TEST(SerialOpen, MissingPortFails) {
  EXPECT_FALSE(open_serial_port("/dev/pts/999999", {}).has_value());
  EXPECT_FALSE(open_serial_port("/dev/ttyNOSUCHPORT", {}).has_value());
  // The rate error is expected whether or not /dev/pts/0 exists on the machine, so a non-standard
  // rate is refused without depending on the device.
  auto odd_rate = open_serial_port("/dev/pts/0", {12345, std::chrono::milliseconds(50), true});
  ASSERT_FALSE(odd_rate.has_value());
  EXPECT_EQ(odd_rate.error().render(), "12345 baud is not a standard rate");
}

}  // namespace
}  // namespace korrimand::platform
