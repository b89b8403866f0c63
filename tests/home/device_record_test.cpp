/*
 * Covers the deck-device.txt record: a version on the first line and an optional note on the
 * second, as it is formatted, parsed back and read from a data folder.
 */
#include "home/device_record.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace korrimand {
namespace {

TEST(DeviceRecord, TwoLinesWithoutATrailingLineFeed) {
  EXPECT_EQ(format_device_record({0, 2, 1}), "0.2.1");
  EXPECT_EQ(format_device_record({0, 1, 9}, "device speaks protocol v2"), "0.1.9\ndevice speaks protocol v2");
}

TEST(DeviceRecord, ReadsWhatTheDaemonWrites) {
  // A first line that is no version gives no version but keeps the note. An empty text gives
  // neither.
  const struct {
    std::string text;
    DeviceRecord record;
  } cases[] = {
      {"0.2.1", {Version{0, 2, 1}, ""}},
      {"0.1.9\ndevice speaks protocol v2", {Version{0, 1, 9}, "device speaks protocol v2"}},
      {"0.2.1\n  \n", {Version{0, 2, 1}, ""}},  // a blank second line is no failure
      {"garbage\nno version", {std::nullopt, "no version"}},
      {"", {std::nullopt, ""}},
  };
  for (const auto& [text, record] : cases) EXPECT_EQ(parse_device_record(text), record) << text;
}

TEST(DeviceRecord, NoFileMeansNoDeckIsKnown) {
  test::ScratchDir data;
  // A missing file gives nullopt, not an empty record.
  EXPECT_EQ(read_device_record(data.path()), std::nullopt);
  data.write("deck-device.txt", format_device_record({1, 0, 0}, "refused"));
  EXPECT_EQ(read_device_record(data.path()), (DeviceRecord{Version{1, 0, 0}, "refused"}));
}

}  // namespace
}  // namespace korrimand
