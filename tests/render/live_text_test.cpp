/*
 * Checks the text helpers of the live faces: timer and meeting countdown times, disk rates,
 * wrapping into at most two 13-character lines, and cutting text to fit a face width at a font
 * scale. Each test is a table of input and expected text, with the input streamed into any
 * failure.
 */
#include "render/live_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korrimand {
namespace {

// Under an hour the text is mm:ss. From 3600 it is hours, "h" and minutes with seconds dropped, so
// 3659 still reads 01h00. Hours grow past two digits, as in 100h00.
TEST(LiveText, TimerTimes) {
  const struct {
    std::uint64_t seconds;
    const char* text;
  } cases[] = {
      {0, "00:00"},     {9, "00:09"},     {61, "01:01"},      {600, "10:00"},      {3599, "59:59"},
      {3600, "01h00"},  {3659, "01h00"},  {3660, "01h01"},    {7200, "02h00"},     {36000 + 59 * 60, "10h59"},
      {100 * 3600, "100h00"},
  };
  for (const auto& c : cases) EXPECT_EQ(timer_text(c.seconds), c.text) << c.seconds;
}

// Minutes are floored but never shown below 1m, so 1 to 119 s all read 1m. From an hour the text
// is hours plus two-digit minutes. From 1440 minutes only whole days are shown.
TEST(LiveText, MeetingCountdowns) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {1, "1m"},          {30, "1m"},         {59, "1m"},          {60, "1m"},          {119, "1m"},
      {120, "2m"},        {3599, "59m"},      {3600, "1h00"},      {2 * 3600 + 5 * 60, "2h05"},
      {1439 * 60, "23h59"}, {1440 * 60, "1d"}, {3 * 1440 * 60 + 7, "3d"},
  };
  for (const auto& c : cases) EXPECT_EQ(meeting_countdown_text(c.seconds), c.text) << c.seconds;
}

// Values below 1000 are shown with K. From 1000 they are divided by 1000, floored and shown with
// M, so 1999 gives 1M. The result caps at 999M, as 1000000 and 4000000000 both show.
TEST(LiveText, DiskRates) {
  const struct {
    std::uint32_t read;
    std::uint32_t write;
    const char* text;
  } cases[] = {
      {0, 0, "R0K W0K"},           {999, 1000, "R999K W1M"},  {1999, 12345, "R1M W12M"},
      {999999, 1000000, "R999M W999M"}, {4000000000U, 5, "R999M W5K"},
  };
  for (const auto& c : cases) EXPECT_EQ(disk_rates_text(c.read, c.write), c.text) << c.read << " " << c.write;
}

// Runs of spaces and tabs collapse to one space, and blank text gives no lines. A word longer than
// 13 characters is cut to 11 plus "..". When the text needs more than two lines, the second line
// ends in "..". Every expected line is at most 13 characters.
TEST(LiveText, WrapsOntoTwoLinesOfThirteen) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"Standup", {"Standup"}},
      {"Weekly  sync\tcall", {"Weekly sync", "call"}},
      {"thirteen char", {"thirteen char"}},  // 13 characters: still one line
      {"thirteen chars", {"thirteen", "chars"}},
      {"Supercalifragilistic song", {"Supercalifr..", "song"}},
      {"Song of a supercalifragilistic day", {"Song of a", "supercalifr.."}},
      {"Design review with the platform team", {"Design review", "with the.."}},
      {"one two three four five six", {"one two three", "four five six"}},
      {"one two three four five six seven", {"one two three", "four five s.."}},
      {"one two three four fivesixseveneight", {"one two three", "four.."}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_two_lines(c.text), c.lines) << c.text;
}

TEST(LiveText, FitsToTheFaceWidth) {
  // When a text is longer than the characters that fit, it keeps two fewer than that count and
  // ends in "..". For example, 11 fit at scale 1, so "load 42 p.." is 9 characters plus the dots.
  const struct {
    const char* text;
    int width;
    int scale;
    const char* fitted;
  } cases[] = {
      {"42.5 C", 80, 1, "42.5 C"},                // 11 characters fit at scale 1
      {"load 42 percent", 80, 1, "load 42 p.."},  // (80 - 12) / 6 = 11
      {"123456", 80, 2, "123456"},                // (80 - 8) / 12 = 6
      {"1234567", 80, 2, "1234.."},
      {"1234567", 106, 2, "1234567"},             // a 3 x 2 slot is 106 wide: 8 characters
      {"123456789", 106, 2, "123456.."},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_to_width(c.text, c.width, c.scale), c.fitted) << c.text << " " << c.width;
}

}  // namespace
}  // namespace korrimand
