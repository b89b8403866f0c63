// An independent client checks the virtual bootloader: avrdude writes and verifies an Intel HEX
// image through it, as it would on the board.

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "vdeck/bootloader.h"
#include "vdeck/process_fixture.h"

namespace korrimand::vdeck {
namespace {

std::optional<std::filesystem::path> find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const auto candidate = std::filesystem::path(std::string(rest.substr(0, colon))) / program;
    if (std::filesystem::exists(candidate)) return candidate;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return std::nullopt;
}

// Intel HEX of `image` from address 0: 16-byte data records, then the end-of-file record.
std::string intel_hex(const std::vector<std::uint8_t>& image) {
  std::string text;
  for (std::size_t at = 0; at < image.size(); at += 16) {
    const std::size_t count = std::min<std::size_t>(16, image.size() - at);
    unsigned sum = static_cast<unsigned>(count + (at >> 8) + (at & 0xFF));
    text += fmt::format(":{:02X}{:04X}00", count, at);
    for (std::size_t i = 0; i < count; ++i) {
      text += fmt::format("{:02X}", image[at + i]);
      sum += image[at + i];
    }
    text += fmt::format("{:02X}\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  }
  return text + ":00000001FF\r\n";
}

class Avrdude : public VirtualDeckProcess {};

TEST_F(Avrdude, WritesAndVerifiesAnImageThroughTheBootloader) {
  const auto avrdude = find_on_path("avrdude");
  if (!avrdude) GTEST_SKIP() << "avrdude is not installed";
  start({"--firmware", "0.2.1"});

  // An image of 3000 bytes (24 pages, the last one partly padded) that carries version 0.3.0.
  std::vector<std::uint8_t> image(3000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 7);
  const std::string tag = std::string(firmware_version_tag) + "0.3.0";
  std::copy(tag.begin(), tag.end(), image.begin() + 1000);
  image[1000 + tag.size()] = 0;
  const auto hex = scratch.path() / "image.hex";
  std::ofstream(hex, std::ios::binary) << intel_hex(image);

  const auto sketch = wait_for_entry(0x8036);
  ASSERT_TRUE(sketch.has_value());
  {
    auto touch = platform::open_serial_port(sketch->device, {1200, 200ms, true});
    ASSERT_TRUE(touch.has_value());
  }
  const auto boot = wait_for_entry(0x0036);
  ASSERT_TRUE(boot.has_value()) << deck_output();

  const auto log = scratch.path() / "avrdude.out";
  auto run = platform::start_child(*avrdude,
                                   {"-c", "avr109", "-p", "m32u4", "-b", "57600", "-P", boot->device, "-U",
                                    "flash:w:" + hex.string() + ":i"},
                                   log);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ((*run)->wait(60s), 0) << read_text(log);
  const std::string said = read_text(log);
  EXPECT_NE(said.find("device signature = 0x1e9587"), std::string::npos) << said;
  EXPECT_NE(said.find("3000 bytes of flash verified"), std::string::npos) << said;

  // avrdude ends with "E": the sketch comes back and reports the version of the new image.
  ASSERT_TRUE(wait_for_entry(0x8036).has_value()) << deck_output();
  PortPeer peer = connect();
  peer.send(link::FrameType::hello, {3});
  auto ack = peer.wait_for(link::FrameType::hello_ack);
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(ack->payload()[9], 0);
  EXPECT_EQ(ack->payload()[10], 3);
  EXPECT_EQ(ack->payload()[11], 0);
}

}  // namespace
}  // namespace korrimand::vdeck
