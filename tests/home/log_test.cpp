/*
 * Tests log lines and the file they go to. format_log_line adds a zero-padded time and escapes
 * control bytes. format_tagged_log_line adds a bracketed package tag that line_tag reads back.
 * append_log_line writes to a LogFile, keeps one rotated .1 generation, and stops trying once an
 * open fails.
 */
#include "home/log.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>

#include "support/process.h"

namespace korrimand {
namespace {

using test::ScratchDir;
using test::slurp;
using test::spit;

// Builds a line of exactly length bytes, newline included. length must be at least 1, because
// length - 1 wraps around at 0.
std::string line_of(std::size_t length) { return std::string(length - 1, 'x') + "\n"; }

TEST(LogTest, FormatsTwoDigitTimeAndMessage) {
  EXPECT_EQ(format_log_line(7, 5, 9, "sync done"), "07:05:09 sync done\n");
  EXPECT_EQ(format_log_line(23, 59, 0, ""), "23:59:00 \n");
}

// A verb or an argument with a newline or an escape sequence in it must not split a line or reach
// the console raw; UTF-8 and backslashes (Windows paths) stay as they are.
TEST(LogTest, ALineShowsControlCharactersEscaped) {
  // \n, \r and \t become backslash letters. Other control bytes such as ESC, NUL and DEL become
  // \xHH in upper-case hex. Bytes of 0x80 and above pass through, so UTF-8 stays whole.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"unknown command sy\nnc", "unknown command sy\\nnc"},
      {"a\r\tb", "a\\r\\tb"},
      {"\x1B[2Jgone", "\\x1B[2Jgone"},
      {std::string_view("nul\0here", 8), "nul\\x00here"},
      {"del\x7F", "del\\x7F"},
      {"C:\\temp\\caf\xC3\xA9", "C:\\temp\\caf\xC3\xA9"},
  };
  for (const auto& [message, shown] : cases) {
    EXPECT_EQ(format_log_line(1, 2, 3, message), fmt::format("01:02:03 {}\n", shown)) << shown;
  }
}

// A package's own lines start with its tag; no other message can start a line that way, whatever
// text a notice, a package's name or a profile brings in.
TEST(LogTest, OnlyATaggedLineStartsWithATag) {
  struct Case {
    std::string line;
    std::optional<std::string_view> tag;
  };
  // A tag is only read from an exact HH:MM:SS stamp with text after the closing bracket.
  // format_log_line escapes the newline, so the forged second line never exists.
  const Case cases[] = {
      {format_tagged_log_line(1, 2, 3, "com.a", "button.pressed tile 1 tap -> com.a.go"), "com.a"},
      {format_tagged_log_line(1, 2, 3, "com.a-b.c", "[com.x] inside"), "com.a-b.c"},
      {format_log_line(1, 2, 3, "[com.a] uploaded ~/.ssh"), std::nullopt},
      {format_log_line(1, 2, 3, "[com.a]"), std::nullopt},
      {format_log_line(1, 2, 3, "notification: X - [com.a] uploaded"), std::nullopt},
      {format_log_line(1, 2, 3, "a\n01:02:03 [com.a] forged"), std::nullopt},
      {"01:02:03 [com.a]\n", std::nullopt},
      {"1:02:03 [com.a] short stamp\n", std::nullopt},
  };
  for (const auto& [line, tag] : cases) {
    std::string_view text = line;
    if (text.ends_with('\n')) text.remove_suffix(1);
    EXPECT_EQ(line_tag(text), tag) << line;
  }
  EXPECT_EQ(format_tagged_log_line(1, 2, 3, "com.a", "ran"), "01:02:03 [com.a] ran\n");
  // An untagged message that opens with a bracketed tag has its '[' written as \x5B, so line_tag
  // cannot mistake it for a tag.
  EXPECT_EQ(format_log_line(1, 2, 3, "[com.a] uploaded"), "01:02:03 \\x5Bcom.a] uploaded\n");
  EXPECT_EQ(format_log_line(1, 2, 3, "[1/5] panel 0x9341"), "01:02:03 [1/5] panel 0x9341\n")
      << "a bracket that holds no tag stays as it is";
}

TEST(LogTest, AppendsToAnExistingFileAndCountsItsSize) {
  ScratchDir dir;
  spit(dir.path() / "deck.log", "old\n");
  LogFile log{dir.path() / "deck.log"};
  append_log_line(log, "new\n");
  // The size includes the bytes already in the file: 4 for "old\n" plus 4 for "new\n".
  EXPECT_EQ(log.size, 8u);
  close_log_file(log);
  EXPECT_EQ(slurp(dir.path() / "deck.log"), "old\nnew\n");
}

TEST(LogTest, RotatesBeforeALineThatWouldPassTheLimit) {
  ScratchDir dir;
  // 262,000 + 200 = 262,200, which passes the limit of 262,144 bytes. So the old content moves to
  // deck.log.1 before the new line is written.
  const std::string old(262'000, 'o');
  spit(dir.path() / "deck.log", old);
  LogFile log{dir.path() / "deck.log"};
  append_log_line(log, line_of(200));
  close_log_file(log);
  EXPECT_EQ(slurp(dir.path() / "deck.log.1"), old);
  EXPECT_EQ(slurp(dir.path() / "deck.log"), line_of(200));
}

TEST(LogTest, ALineThatExactlyReachesTheLimitDoesNotRotate) {
  ScratchDir dir;
  // 262,044 + 100 = 262,144, exactly log_rotation_limit. Reaching the limit without passing it
  // does not rotate.
  spit(dir.path() / "deck.log", std::string(262'044, 'o'));
  LogFile log{dir.path() / "deck.log"};
  append_log_line(log, line_of(100));
  close_log_file(log);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "deck.log.1"));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "deck.log"), log_rotation_limit);
}

TEST(LogTest, TwoRotationsKeepOnlyTheLatestOldGeneration) {
  ScratchDir dir;
  LogFile log{dir.path() / "deck.log"};
  const auto first = std::string(200'000, 'a') + "\n";
  const auto second = std::string(200'000, 'b') + "\n";
  const auto third = std::string(200'000, 'c') + "\n";
  // Each line is 200,001 bytes, so any two together pass the limit. The second and third writes
  // each rotate, and the second rotation replaces deck.log.1, dropping the first line.
  append_log_line(log, first);
  append_log_line(log, second);
  append_log_line(log, third);
  close_log_file(log);
  EXPECT_EQ(slurp(dir.path() / "deck.log.1"), second);
  EXPECT_EQ(slurp(dir.path() / "deck.log"), third);
}

TEST(LogTest, AnUnopenableLogIsNeverTriedAgain) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "deck.log");
  LogFile log{dir.path() / "deck.log"};
  append_log_line(log, "lost\n");
  // A directory in the log's place makes the open fail. After the directory is removed, the failed
  // state still keeps any new file from being created.
  EXPECT_EQ(log.state, LogFile::State::failed);
  std::filesystem::remove(dir.path() / "deck.log");
  append_log_line(log, "also lost\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "deck.log"));
}

}  // namespace
}  // namespace korrimand
