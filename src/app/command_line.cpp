/*
 * Builds a program's arguments, either by splitting a whole Windows command line with its quote
 * and backslash rules or by taking argv, and drops the program name. Small scans then answer flag,
 * option and positional queries over the result.
 */
#include "app/command_line.h"

#include <algorithm>

namespace korrimand {

std::vector<std::string> split_windows_command_line(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    // Backslashes are literal unless a quote follows. Then they are halved, and an odd run also
    // yields a literal quote. Example: three backslashes then a quote give one backslash and a
    // quote, while C:\dir stays as it is.
    if (c == '\\') {
      const std::size_t run_start = at;
      while (at < line.size() && line[at] == '\\') ++at;
      const std::size_t run = at - run_start;
      in_argument = true;
      if (at < line.size() && line[at] == '"') {
        current.append(run / 2, '\\');
        if (run % 2 == 1) {
          current.push_back('"');
          ++at;
        }
        // With an even run the quote itself is handled on the next turn, as a toggle.
      } else {
        current.append(run, '\\');
      }
      continue;
    }
    // A quote toggles quoting and starts an argument, so "" alone yields an empty argument.
    if (c == '"') {
      quoted = !quoted;
      in_argument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_argument) args.push_back(std::move(current));
      current.clear();
      in_argument = false;
    } else {
      current.push_back(c);
      in_argument = true;
    }
    ++at;
  }
  // An unclosed quote still keeps its argument.
  if (in_argument) args.push_back(std::move(current));
  return args;
}

// When a whole line is given, argv is ignored.
std::vector<std::string> program_arguments(const std::optional<std::string>& unsplit_line,
                                           std::span<char* const> argv) {
  std::vector<std::string> args =
      unsplit_line ? split_windows_command_line(*unsplit_line) : std::vector<std::string>(argv.begin(), argv.end());
  if (!args.empty()) args.erase(args.begin());  // the program's own name
  return args;
}

bool force_flag(std::span<const std::string> args) {
  return std::ranges::any_of(args, [](const std::string& arg) { return arg == "--all" || arg == "--force"; });
}

// Only text starting with '-' is skipped, so an option's value counts as a positional: ["--out",
// "file"] gives "file".
std::vector<std::string> positionals(std::span<const std::string> args, std::size_t from) {
  std::vector<std::string> found;
  for (std::size_t index = from; index < args.size(); ++index) {
    if (!args[index].starts_with('-')) found.push_back(args[index]);
  }
  return found;
}

// A start past the end gives false rather than an empty search.
bool has_flag(std::span<const std::string> args, std::string_view flag, std::size_t from) {
  return from < args.size() && std::ranges::find(args.subspan(from), flag) != args.end();
}

// Returns the index of the value, not the value itself. Only the first match counts, and when it
// is the last argument the result is empty.
std::optional<std::size_t> option_value(std::span<const std::string> args, std::string_view option, std::size_t from) {
  for (std::size_t index = from; index < args.size(); ++index) {
    if (args[index] == option) return index + 1 < args.size() ? std::optional(index + 1) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace korrimand
