/*
 * Tests the factory log: the CSV line each unit gets, how the next unit id is found in a log's
 * text, and how appending creates the file with its header.
 */
#include "selftest/factory.h"

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

TEST(FactoryLog, LineFormat) {
  // Panel ids are written in hex without 0x, and seconds are rounded: 12.4 gives 12 and 0.6 gives
  // 1.
  EXPECT_EQ(factory_log_line({1, 0x9341, "0.2.1", "59004E06AB005705", "PASS", 12.4}), "1,9341,0.2.1,59004E06AB005705,PASS,12\n");
  EXPECT_EQ(factory_log_line({42, 0x7789, "0.1.9", "", "REJECT_PANEL", 0.6}), "42,7789,0.1.9,,REJECT_PANEL,1\n");
}

TEST(FactoryLog, NextUnitIdIsOneMoreThanTheLargestLogged) {
  // The next id is the largest first-column id plus one, or 1 when there is none. The first line
  // is skipped as the header, and CRLF endings are accepted. In the sixth case, '12 ' with its
  // trailing space counts and gives 13, while -4 and 99999999999, which would otherwise be the
  // largest, are skipped.
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"", 1},
      {"unit,panel,firmware,calibration,result,seconds\n", 1},
      {"unit,panel,firmware,calibration,result,seconds\n1,9341,0.2.1,,FAIL_CAL,3\n", 2},
      {"unit,panel,firmware,calibration,result,seconds\n41,9341,0.2.1,,PASS,9\n", 42},
      {"unit,panel,firmware,calibration,result,seconds\r\n7,9341,0.2.1,,PASS,9\r\n3,9341,0.2.1,,PASS,9\r\n", 8},
      {"unit,panel\nx7,9341\n-4,9341\n,9341\n12 ,9341\n99999999999,9341\n5", 13},  // what does not parse is skipped
      {"9,header that is not the usual one\n2,9341\n", 3},  // the first line is the header, whatever it says
  };
  for (const auto& [text, next] : cases) EXPECT_EQ(next_unit_id_in(text), next) << text;
}

TEST(FactoryLog, AppendingWritesTheHeaderOnlyWhenItCreatesTheFile) {
  test::ScratchDir scratch;
  const auto file = scratch.path() / "factory-log.csv";
  // A missing file gives 1, as an empty text does.
  EXPECT_EQ(next_unit_id(file), 1u);
  ASSERT_TRUE(append_factory_log(file, {1, 0x9341, "0.2.1", "59004E06AB005705", "PASS", 8}).has_value());
  ASSERT_TRUE(append_factory_log(file, {2, 0x9341, "0.2.1", "", "FAIL_CAL", 61}).has_value());
  EXPECT_EQ(test::slurp(file), "unit,panel,firmware,calibration,result,seconds\n1,9341,0.2.1,59004E06AB005705,PASS,8\n"
                               "2,9341,0.2.1,,FAIL_CAL,61\n");
  EXPECT_EQ(next_unit_id(file), 3u);
  const auto folder = scratch.path() / "no such folder" / "factory-log.csv";
  // A missing folder is not created, and the error names the file that could not be opened.
  const auto refused = append_factory_log(folder, {3, 0x9341, "0.2.1", "", "PASS", 1});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().render(), "opening " + folder.string());
}

}  // namespace
}  // namespace korrimand
