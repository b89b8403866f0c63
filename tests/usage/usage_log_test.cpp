// The usage log's records, its size cap, the switch read before every record, and a reader that a
// file damaged by hand cannot make fail.

#include "usage/usage_log.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace korrimand::usage {
namespace {

using test::ScratchDir;
using test::slurp;
using test::spit;

TEST(UsageRecords, NamesCannotBreakTheFieldsOrTheLine) {
  EXPECT_EQ(press_record(1741593600, "dev", 0, 5, false), "1741593600\tpress\tdev\t0\t5\ttap");
  // Each tab, carriage return and line feed in a name becomes one space, so CR LF turns into two
  // spaces. The hold flag writes "hold" instead of "tap".
  EXPECT_EQ(press_record(7, "my\tdeck\r\nnew", 254, 11, true), "7\tpress\tmy deck  new\t254\t11\thold");
  // An empty profile name still keeps its field, leaving two adjacent tabs.
  EXPECT_EQ(press_record(7, "", 0, 0, false), "7\tpress\t\t0\t0\ttap");
  EXPECT_EQ(app_record(1741593600, "code.exe"), "1741593600\tapp\tcode.exe");
  // App records get the same replacement, including a trailing carriage return.
  EXPECT_EQ(app_record(9, "odd\tname\n.exe\r"), "9\tapp\todd name .exe ");
}

// A log of `lines` lines of `width` bytes each, the line feed included.
std::string lines_of(std::size_t lines, std::size_t width, char fill = 'x') {
  // `width` includes the line feed, so it must be at least 1.
  std::string line(width - 1, fill);
  line += '\n';
  std::string log;
  for (std::size_t i = 0; i < lines; ++i) log += line;
  return log;
}

struct CapCase {
  const char* name;
  std::string log;
  std::string record;
  std::size_t size_after;  ///< expected size of the kept file
};

TEST(UsageRecords, TheCapKeepsTheLastMebibyteOfWholeLines) {
  // append_record adds the record and a line feed. When the result passes usage_log_cap, it keeps
  // only the whole lines that start inside the last usage_log_cap bytes. If no line starts there,
  // nothing is kept, as the oversized record shows.
  const CapCase cases[] = {
      {"small: appended", "a\n", "b", 4},
      {"exactly the cap afterwards: kept whole", lines_of(1, usage_log_cap - 2), "r", usage_log_cap},
      // One byte over: the cut point is the second byte of the first line, cut forward past it.
      {"one byte over", lines_of(1, usage_log_cap - 1), "r", 2},
      // The byte before the cut point is a line feed: the kept part starts at the cut point.
      {"cut point at a line start", "0123456\n" + lines_of(1, usage_log_cap - 2), "r", usage_log_cap},
      {"cut point inside the first line", "abc\n" + lines_of(1, usage_log_cap - 4), "r", usage_log_cap - 2},
      {"cut point on a line feed", "abc\n" + lines_of(1, usage_log_cap - 3), "r", usage_log_cap - 1},
      {"a tail without a line feed: empty", "", std::string(usage_log_cap + 5, 'r'), 0},
      // 1.2 MiB of 100-byte lines: whole lines only, at most the cap.
      {"1.2 MiB", lines_of(12583, 100), std::string(99, 'r'), usage_log_cap / 100 * 100},
  };
  for (const auto& [name, log, record, size_after] : cases) {
    const auto kept = append_record(log, record);
    EXPECT_EQ(kept.size(), size_after) << name;
    EXPECT_TRUE(kept.empty() || kept.ends_with(record + "\n")) << name;
    const auto whole = log + record + "\n";
    EXPECT_TRUE(whole.ends_with(kept)) << name << ": the newest records are kept";
    // A kept suffix starts a line when the whole text was kept or the byte just before it is a
    // line feed.
    const bool starts_a_line = kept.size() == whole.size() || whole[whole.size() - kept.size() - 1] == '\n';
    EXPECT_TRUE(starts_a_line) << name;
  }
  // Below the cap, nothing is dropped.
  EXPECT_EQ(append_record("a\nb\n", "c"), "a\nb\nc\n");
}

// Each test gets its own scratch folder. record_usage writes the log deck-usage.tsv and reads the
// switch file deck-usage.txt next to it.
class UsageFile : public testing::Test {
 protected:
  ScratchDir folder;
  std::filesystem::path log() const { return folder.path() / "deck-usage.tsv"; }
  void switch_to(const std::string& text) const { spit(folder.path() / "deck-usage.txt", text); }
};

TEST_F(UsageFile, NothingIsWrittenWhileTheSwitchIsOff) {
  // None of these texts turns recording on, and neither does a missing switch file. The next test
  // shows that a 1 with surrounding whitespace does.
  for (const char* off : {"0", "", "1 1", "yes", "10"}) {
    switch_to(off);
    record_usage(folder.path(), "1\tapp\tcode.exe");
    EXPECT_FALSE(std::filesystem::exists(log())) << off;
  }
  std::filesystem::remove(folder.path() / "deck-usage.txt");
  record_usage(folder.path(), "1\tapp\tcode.exe");
  EXPECT_FALSE(std::filesystem::exists(log())) << "no switch file";

  spit(log(), "kept\n");
  switch_to("0");
  record_usage(folder.path(), "1\tapp\tcode.exe");
  // Switching off neither deletes nor changes a log that already exists.
  EXPECT_EQ(slurp(log()), "kept\n");
}

TEST_F(UsageFile, TheSwitchIsReadAgainBeforeEveryRecord) {
  switch_to(" 1\n");
  record_usage(folder.path(), "1\tapp\ta.exe");
  switch_to("0");
  record_usage(folder.path(), "2\tapp\tb.exe");
  switch_to("1");
  record_usage(folder.path(), "3\tapp\tc.exe");
  // The middle record is missing because the switch was read again before each write.
  EXPECT_EQ(slurp(log()), "1\tapp\ta.exe\n3\tapp\tc.exe\n");
}

TEST_F(UsageFile, AFullLogIsRewrittenWholeWithTheNewestRecords) {
  switch_to("1");
  spit(log(), lines_of(12583, 100));  // 1.2 MiB
  // Through the file path, the cap applies to the log on disk, which is rewritten in full.
  record_usage(folder.path(), std::string(99, 'r'));
  const auto kept = slurp(log()).value_or("");
  EXPECT_LE(kept.size(), usage_log_cap);
  EXPECT_EQ(kept.size() % 100, 0u) << "whole lines only";
  EXPECT_TRUE(kept.ends_with(std::string(99, 'r') + "\n"));
}

TEST_F(UsageFile, AFailedWriteIsIgnored) {
  switch_to("1");
  std::filesystem::create_directories(log());  // neither readable nor replaceable as a file
  record_usage(folder.path(), "1\tapp\tcode.exe");
  // record_usage returns normally and leaves the directory in place.
  EXPECT_TRUE(std::filesystem::is_directory(log()));
}

struct ReadCase {
  std::string line;
  bool counted;
};

TEST(UsageReader, DamagedLinesAreSkippedAndTheRestIsRead) {
  // A counted line has exactly six tab-separated fields. Its time must be plain digits that fit.
  // Page and tile must be plain digits from 0 to 255, with no sign, space or fraction. The kind
  // must be exactly tap, and the profile must match exactly, including case and spaces. A NUL byte
  // anywhere rejects the line.
  const ReadCase cases[] = {
      {"100\tpress\tdev\t0\t5\ttap", true},
      {"100\tpress\tdev\t255\t255\ttap", true},
      {"100\tpress\tdev\t0\t5\thold", false},
      {"100\tpress\tDev\t0\t5\ttap", false},
      {"100\tpress\tdev \t0\t5\ttap", false},
      {"100\tapp\tdev", false},
      {"100\tpress\tdev\t0\t5", false},
      {"100\tpress\tdev\t0\t5\ttap\textra", false},
      {"100\tpress\tdev\t0\t5\tta", false},
      {"100\tpress\tdev\t0\t5\ttap\r", false},
      {"100\tpress\tdev\t256\t5\ttap", false},
      {"100\tpress\tdev\t0\t-1\ttap", false},
      {"100\tpress\tdev\t+1\t5\ttap", false},
      {"100\tpress\tdev\t0\t 5\ttap", false},
      {"100\tpress\tdev\t0\t1.5\ttap", false},
      {"\tpress\tdev\t0\t5\ttap", false},
      {"-100\tpress\tdev\t0\t5\ttap", false},
      {"99999999999999999999\tpress\tdev\t0\t5\ttap", false},
      {std::string("100\tpress\tdev\t0\t5\0\ttap", 23), false},
      {std::string("\0\0\0\0", 4), false},
      {"", false},
      {"\t\t\t\t\t", false},
  };
  for (const auto& [line, counted] : cases) {
    // Each line is followed by a valid one, so a damaged line must neither be counted nor spoil
    // the line after it.
    const auto taps = read_taps(line + "\n1\tpress\tdev\t1\t2\ttap\n", "dev");
    ASSERT_EQ(taps.size(), counted ? 2u : 1u) << line;
    EXPECT_EQ(taps.back(), (Tap{1, {1, 2}})) << line;
  }
  EXPECT_EQ(read_taps("100\tpress\tdev\t0\t5\ttap\n200\tpress\tdev\t3\t4\ttap", "dev"),
            (std::vector<Tap>{{100, {0, 5}}, {200, {3, 4}}}))
      << "the last line needs no line feed";
  // An empty profile name matches an empty profile field.
  EXPECT_EQ(read_taps("100\tpress\t\t0\t5\ttap\n", ""), (std::vector<Tap>{{100, {0, 5}}})) << "no profile shown";
}

}  // namespace
}  // namespace korrimand::usage
