/*
 * Checks how encode_reading turns one field of ReadingValues into the bytes the deck receives, and
 * how strip_date_text builds the date text. A reading is a letter naming it, then a byte holding
 * the percentage (255 where the reading has none or is unavailable), then a fixed-width text. The
 * tests compare against shown(), so each expected string spells out those three parts split by
 * '|'.
 */
#include "render/strip.h"

#include <string>

#include <gtest/gtest.h>

namespace korrimand {
namespace {

// The reading as the deck receives it: "C" 42 " 42% " reads as "C|42| 42% ".
std::string shown(const EncodedReading& bytes) {
  // Byte 1 is printed as a number, not as a character, so 42 reads as 42. Everything from byte 2
  // on is the text, so the reading must hold at least two bytes.
  return fmt::format("{}|{}|{}", static_cast<char>(bytes[0]), bytes[1], std::string(bytes.begin() + 2, bytes.end()));
}

TEST(Strip, EncodesEveryReading) {
  // Every field is set away from its default, so each case below reads a value the test chose.
  ReadingValues values;
  values.cpu = 7;
  values.ram = 100;
  // 9999 still fits four characters as K. 10240 for up shows as 10M: the scale moves up once four
  // digits no longer fit, dividing by 1024.
  values.down = 9999;
  values.up = 10240;
  values.disk_free = 120;
  // Disk used is (total - free) / total: (480 - 120) / 480 gives the 75% below.
  values.disk_total = 480;
  values.disk_busy = 3;
  // 42.5 shows as 43, so the GPU figure is rounded. Uptime 99.9 shows as 99 and temperature 61.4
  // as 61, so those are cut instead.
  values.gpu = 42.5;
  values.temperature = 61.4;
  values.battery = 88;
  values.uptime_hours = 99.9;
  struct Case {
    Reading reading;
    std::string bytes;
  };
  const Case cases[] = {
      {Reading::cpu, "C|7|  7% "},       {Reading::ram, "R|100|100% "},    {Reading::down, "D|255|9999K"},
      {Reading::up, "U|255|  10M"},      {Reading::disk_used, "S|75| 75% "}, {Reading::disk_busy, "I|3|  3% "},
      {Reading::gpu, "G|43| 43% "},      {Reading::temp, "T|255|  61C"},   {Reading::battery, "B|88| 88% "},
      {Reading::uptime, "H|255|  99h"},
  };
  // reading_name labels a failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(shown(encode_reading(c.reading, values)), c.bytes) << reading_name(c.reading);
}

TEST(Strip, EdgesOfTheTexts) {
  struct Case {
    ReadingValues values;
    Reading reading;
    std::string bytes;
  };
  // Builds values from a default ReadingValues with one change, so each case differs from the
  // defaults only in the field it names.
  const auto with = [](auto change) {
    ReadingValues values;
    change(values);
    return values;
  };
  // Rates divide by 1024 and cut: 10000 is 9.77M, shown as 9M, and 65535 shows as 63M. 100 hours
  // no longer fits as hours, so it turns to days: 100/24 cut to 4d. Figures past four characters
  // stop at 9999 or -999. Percentages stop at 100, and disk use is held in 0..100, so free above
  // total gives 0 and 0 of 3 free gives 100.
  const Case cases[] = {
      {with([](ReadingValues& v) { v.down = 10000; }), Reading::down, "D|255|   9M"},
      {with([](ReadingValues& v) { v.down = 65535; }), Reading::down, "D|255|  63M"},
      {with([](ReadingValues& v) { v.uptime_hours = 100; }), Reading::uptime, "H|255|   4d"},
      {with([](ReadingValues& v) { v.uptime_hours = 1e9; }), Reading::uptime, "H|255|9999d"},
      {with([](ReadingValues& v) { v.temperature = -2000; }), Reading::temp, "T|255|-999C"},
      {with([](ReadingValues& v) { v.temperature = 12345.6; }), Reading::temp, "T|255|9999C"},
      {with([](ReadingValues& v) { v.gpu = 300; }), Reading::gpu, "G|100|100% "},
      {with([](ReadingValues& v) { v.cpu = 140; }), Reading::cpu, "C|100|100% "},
      {with([](ReadingValues& v) { v.disk_free = 900, v.disk_total = 500; }), Reading::disk_used, "S|0|  0% "},
      {with([](ReadingValues& v) { v.disk_free = 0, v.disk_total = 3; }), Reading::disk_used, "S|100|100% "},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(encode_reading(c.reading, c.values)), c.bytes);
}

TEST(Strip, UnavailableReadings) {
  const ReadingValues none;  // no disk total, GPU, temperature sensor or battery
  // A reading with no source shows '--' right-aligned, with 255 in place of a percentage.
  EXPECT_EQ(shown(encode_reading(Reading::disk_used, none)), "S|255|   --");
  EXPECT_EQ(shown(encode_reading(Reading::gpu, none)), "G|255|   --");
  EXPECT_EQ(shown(encode_reading(Reading::temp, none)), "T|255|   --");
  EXPECT_EQ(shown(encode_reading(Reading::battery, none)), "B|255|   --");
}

TEST(Strip, DateText) {
  // The weekday counts from 0 as Sunday (6 is Saturday) and the month from 1. The day is padded to
  // two digits.
  EXPECT_EQ(strip_date_text(6, 13, 12), "Sat 13 Dec");
  EXPECT_EQ(strip_date_text(0, 7, 12), "Sun 07 Dec");
  EXPECT_EQ(strip_date_text(1, 1, 1), "Mon 01 Jan");
  // A weekday outside 0..6 or a month outside 1..12 prints dashes, while the day is printed as
  // given.
  EXPECT_EQ(strip_date_text(7, 1, 13), "--- 01 ---");
  EXPECT_EQ(strip_date_text(-1, 30, 0), "--- 30 ---");
}

}  // namespace
}  // namespace korrimand
