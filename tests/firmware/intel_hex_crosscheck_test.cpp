// Intel HEX written by an independent tool (srec_cat, from Debian's srecord) must read back as the
// very bytes that tool reads from it.

#include <gtest/gtest.h>

#include <random>

#include "firmware/intel_hex.h"
#include "support/process.h"

namespace korrimand {
namespace {

using test::run_process;
using test::ScratchDir;
using test::slurp;
using test::spit;

// One srec_cat output: how many random bytes, where they start, how many data bytes per record,
// and which address records the tool writes.
struct CrossCheckCase {
  std::size_t size;
  unsigned offset;
  const char* block_size;
  const char* address_length;  // 2: plain, 3: segment address records, 4: linear address records
};

TEST(IntelHexCrossCheckTest, ReadsWhatSrecCatWrites) {
  // Skipped rather than failed where the shell cannot find srec_cat.
  if (run_process({"/bin/sh", "-c", "command -v srec_cat"}).exit_code != 0) GTEST_SKIP() << "srec_cat is not installed";
  // {1, 0x6FFF} puts a single byte just below 0x7000, and 28672 bytes at 0 fill everything below
  // it.
  const CrossCheckCase cases[] = {
      {28'116, 0, "16", "2"}, {28'116, 0, "32", "4"}, {5'000, 0x123, "16", "3"},
      {1, 0x6FFF, "32", "4"}, {28'672, 0, "32", "3"},
  };
  // A fixed seed gives the same bytes on every run, so a failure repeats.
  std::mt19937 random(20261213);
  for (const auto& [size, offset, block_size, address_length] : cases) {
    ScratchDir dir;
    std::string binary(size, '\0');
    for (auto& byte : binary) byte = static_cast<char>(random());
    spit(dir.path() / "in.bin", binary);
    const auto hex = (dir.path() / "image.hex").string();
    const auto written = run_process({"/usr/bin/srec_cat", (dir.path() / "in.bin").string(), "-binary", "-offset",
                                      std::to_string(offset), "-o", hex, "-intel", "-obs=" + std::string(block_size),
                                      "-address-length=" + std::string(address_length)});
    ASSERT_EQ(written.exit_code, 0) << written.err;
    // The tool's own reading of the file, from address 0 with erased bytes as 0xFF.
    const auto read = run_process({"/usr/bin/srec_cat", hex, "-intel", "-fill", "0xFF", "0",
                                   std::to_string(offset + size), "-o", (dir.path() / "out.bin").string(), "-binary"});
    ASSERT_EQ(read.exit_code, 0) << read.err;
    const auto expected = *slurp(dir.path() / "out.bin");

    const auto image = parse_hex(*slurp(hex));
    ASSERT_TRUE(image) << image.error().render();
    // Compared as strings, with the case's size and offset reported on a mismatch.
    EXPECT_EQ(std::string(image->begin(), image->end()), expected) << size << " bytes at " << offset;
  }
}

// The reverse direction: srec_cat converts format_hex output straight to binary, and the result
// must equal the image byte for byte.
TEST(IntelHexCrossCheckTest, SrecCatReadsWhatWeWrite) {
  if (run_process({"/bin/sh", "-c", "command -v srec_cat"}).exit_code != 0) GTEST_SKIP() << "srec_cat is not installed";
  std::mt19937 random(7);
  // Sizes from a single byte up to all 28672 bytes below 0x7000.
  for (const std::size_t size : {std::size_t{1}, std::size_t{4'500}, std::size_t{28'672}}) {
    ScratchDir dir;
    std::vector<std::uint8_t> image(size);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
    spit(dir.path() / "image.hex", format_hex(image));
    const auto read = run_process({"/usr/bin/srec_cat", (dir.path() / "image.hex").string(), "-intel", "-o",
                                   (dir.path() / "out.bin").string(), "-binary"});
    ASSERT_EQ(read.exit_code, 0) << read.err;
    EXPECT_EQ(*slurp(dir.path() / "out.bin"), std::string(image.begin(), image.end())) << size << " bytes";
  }
}

}  // namespace
}  // namespace korrimand
