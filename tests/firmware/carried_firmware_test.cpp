// The carried image as the build delivers it: this test binary links the fixture image (version
// 0.2.1), and the configure-time checker refuses what the build must not carry.

#include "firmware/carried_firmware.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "firmware/flash.h"
#include "firmware/intel_hex.h"
#include "support/built_paths.h"
#include "support/process.h"

namespace korrimand {
namespace {

using test::run_process;
using test::ScratchDir;
using test::slurp;
using test::spit;

// The fixture Intel HEX file in the built test data folder. The linked image must equal this
// file's exact text.
const std::filesystem::path fixture = std::filesystem::path(test::built::test_data) / "firmware" / "fixture-0.2.1.hex";

// carried_firmware gives the embedded HEX text and its version. load_flash_image with no path
// falls back to that image and labels it with the description. The decoded image is 4500 bytes,
// and at offset 0x200 it holds the mark followed by its NUL: 19 bytes, the 18 characters of the
// mark plus the zero.
TEST(CarriedFirmwareTest, TheLinkedImageIsTheFixtureWithItsVersion) {
  const auto carried = carried_firmware();
  ASSERT_TRUE(carried.has_value());
  EXPECT_EQ(carried->version, (Version{0, 2, 1}));
  EXPECT_EQ(carried->hex, *slurp(fixture));
  EXPECT_EQ(carried_firmware_description(), "firmware 0.2.1");

  const auto image = load_flash_image(std::nullopt);
  ASSERT_TRUE(image) << image.error().render();
  EXPECT_EQ(image->label, "firmware 0.2.1");
  ASSERT_EQ(image->bytes.size(), 4500u);
  const std::string mark = "KORRIMAND-FW 0.2.1";
  EXPECT_EQ(std::string(image->bytes.begin() + 0x200, image->bytes.begin() + 0x200 + 19), mark + '\0');
}

// One run of the firmware checker. said may contain {path}, which is replaced by the case's file
// path.
struct CheckCase {
  std::string name;
  std::string hex;  // file content; empty: the file is missing
  std::string version;
  int exit_code;
  std::string said;
};

// Runs the configure-time checker once per case and compares its exit code and output. A version
// with spaces, leading zeros and a newline is accepted and printed normalised. An image without a
// mark passes with any version, while a marked image must match the version given.
TEST(FirmwareCheckerTest, RefusesWhatTheBuildMustNotCarry) {
  ScratchDir dir;
  // 40 bytes of erased flash, with the 0.3.0 mark and its NUL written at offset 8.
  std::vector<std::uint8_t> marked(40, 0xFF);
  const std::string mark = std::string("KORRIMAND-FW 0.3.0") + '\0';
  std::copy(mark.begin(), mark.end(), marked.begin() + 8);
  // The record's second byte falls at 0x7000, where the expected message places the bootloader.
  // Its checksum byte, 8D, is appended in the case table.
  const std::string oversized_record = ":026FFF000102";  // ends at 0x7001
  const CheckCase cases[] = {
      {"fixture", *slurp(fixture), "0.2.1", 0, "0.2.1"},
      {"padded_version", *slurp(fixture), " 00.2.01\n", 0, "0.2.1"},
      {"unmarked", ":0200000001FFFE\r\n:00000001FF\r\n", "9.9.9", 0, "9.9.9"},
      {"marked_alike", format_hex(marked), "0.3.0", 0, "0.3.0"},
      {"marked_otherwise", format_hex(marked), "0.2.1", 1, "{path} is marked KORRIMAND-FW 0.3.0 but KORRIMAND_FIRMWARE_VERSION is 0.2.1"},
      {"bad_version", *slurp(fixture), "1.2", 1,
       "KORRIMAND_FIRMWARE_VERSION must be three numbers 0-255 written X.Y.Z, not \"1.2\""},
      {"bad_checksum", ":0200000001FFFE\r\n\r\n:0100000001FF\r\n", "0.2.1", 1,
       "KORRIMAND_FIRMWARE_HEX: in {path}: line 3: bad checksum"},
      {"into_the_bootloader", oversized_record + "8D\n", "0.2.1", 1,
       "KORRIMAND_FIRMWARE_HEX: in {path}: line 1: reaches 0x7001, inside the bootloader at 0x7000 - refusing to flash it"},
      {"not_hex", "<html></html>\n", "0.2.1", 1,
       "KORRIMAND_FIRMWARE_HEX: in {path}: line 1: a record must start with ':'"},
      {"missing", "", "0.2.1", 1, "KORRIMAND_FIRMWARE_HEX: reading {path}: No such file or directory"},
  };
  for (const auto& [name, hex, version, exit_code, said] : cases) {
    const auto path = dir.path() / (name + ".hex");
    if (!hex.empty()) spit(path, hex);
    const auto result = run_process({test::built::firmware_checker, path.string(), version});
    EXPECT_EQ(result.exit_code, exit_code) << name;
    // fmt::runtime is needed because said is not a compile-time format string.
    EXPECT_EQ(result.out, fmt::format(fmt::runtime(said), fmt::arg("path", path.string()))) << name;
  }
}

}  // namespace
}  // namespace korrimand
