/*
 * Tests how a Windows command line is split into arguments, how program_arguments chooses between
 * the unsplit line and argv, and the small readers (force_flag, positionals, has_flag,
 * option_value) that later look at the resulting list. Each test is driven by a table or a short
 * list of calls, and on failure it prints the case's input or name so the case that failed can be
 * found.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

using Args = std::vector<std::string>;

// One line to split, with the arguments it must give.
struct SplitCase {
  std::string_view line;
  Args expected;
};

TEST(CommandLineTest, SplitsByTheWindowsRules) {
  const SplitCase cases[] = {
      {R"(korrimand sync --all)", {"korrimand", "sync", "--all"}},
      {"  korrimand \t notify  ", {"korrimand", "notify"}},
      {R"(k "a b" c)", {"k", "a b", "c"}},
      {R"(k "" x)", {"k", "", "x"}},
      {R"(k a"b c"d)", {"k", "ab cd"}},
      {R"(k C:\Program Files\x)", {"k", R"(C:\Program)", R"(Files\x)"}},
      {R"(k "C:\Program Files\x")", {"k", R"(C:\Program Files\x)"}},
      {R"(k a\\b)", {"k", R"(a\\b)"}},
      {R"(k a\"b)", {"k", R"(a"b)"}},
      {R"(k a\\"b c")", {"k", R"(a\b c)"}},
      {R"(k a\\\"b)", {"k", R"(a\"b)"}},
      {R"(k "end\\")", {"k", R"(end\)"}},
      {R"(k trailing\)", {"k", R"(trailing\)"}},
      {R"(k "unterminated quote)", {"k", "unterminated quote"}},
      {"", {}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(split_windows_command_line(line), expected) << line;
}

// The unsplit line wins over argv when the OS gives one; either way the program's name is dropped.
TEST(CommandLineTest, ProgramArgumentsComeFromTheUnsplitLineWhenThereIsOne) {
  // Writable char arrays, because the argv elements are char* as a real main receives them.
  char program[] = "korrimand", verb[] = "deck", name[] = "my deck";
  char* argv[] = {program, verb, name};
  const struct {
    const char* name;
    std::optional<std::string> line;
    std::span<char* const> argv;
    std::vector<std::string> expected;
  } cases[] = {
      {"argv", std::nullopt, argv, {"deck", "my deck"}},
      {"argv with the name alone", std::nullopt, std::span<char* const>(argv, 1), {}},
      {"empty argv", std::nullopt, {}, {}},
      {"unsplit line", R"("C:\Program Files\korrimand.exe" notify "a \"b\"" --from CI)", argv,
       {"notify", R"(a "b")", "--from", "CI"}},
      {"unsplit line with the name alone", "korrimand.exe", argv, {}},
      {"empty unsplit line", "", argv, {}},
  };
  // The name gives the case's label on failure. In every case the first element, the program's
  // name, is dropped.
  for (const auto& test : cases) EXPECT_EQ(program_arguments(test.line, test.argv), test.expected) << test.name;
}

// True only when an argument is exactly --all or --force. Other case, extra suffixes and -f do not
// count.
TEST(CommandLineTest, ForceFlagIsAnyExactAllOrForce) {
  EXPECT_TRUE(force_flag(Args{"sync", "--all"}));
  EXPECT_TRUE(force_flag(Args{"--force", "init"}));
  EXPECT_FALSE(force_flag(Args{"sync", "--ALL", "-f", "--forced"}));
  EXPECT_FALSE(force_flag(Args{}));
}

// positionals(args, start) looks from index start onward and skips dash-led arguments. From 1 it
// skips --force and -x and keeps card and other. From 4 it keeps only other. A start past the end,
// like 5, gives an empty list.
TEST(CommandLineTest, PositionalsSkipEveryArgumentThatBeginsWithADash) {
  const Args args{"export", "--force", "-x", "card", "other"};
  EXPECT_EQ(positionals(args, 1), (Args{"card", "other"}));
  EXPECT_EQ(positionals(args, 4), Args{"other"});
  EXPECT_EQ(positionals(Args{"flash", "--all"}, 1), Args{});
  EXPECT_EQ(positionals(Args{"flash"}, 5), Args{});
}

// has_flag does not look at element 0. option_value gives the index of the value after the option,
// which is 3 for CI here. It gives nullopt when the option is missing or is the last argument.
TEST(CommandLineTest, FlagsAndOptionValues) {
  const Args args{"notify", "hello", "--from", "CI", "--force"};
  EXPECT_TRUE(has_flag(args, "--force"));
  EXPECT_FALSE(has_flag(args, "--all"));
  EXPECT_FALSE(has_flag(Args{"--force"}, "--force"));  // the verb itself is not a flag
  EXPECT_EQ(option_value(args, "--from"), 3u);
  EXPECT_EQ(option_value(Args{"notify", "hi", "--from"}, "--from"), std::nullopt);
  EXPECT_EQ(option_value(Args{"notify", "hi"}, "--from"), std::nullopt);
}

}  // namespace
}  // namespace korrimand
