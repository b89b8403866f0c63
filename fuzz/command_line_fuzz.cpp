// Windows command lines as `korrimand.exe` splits the whole line it is started with. Every line
// splits; the arguments are the split line without the program's name; and the pieces, each quoted
// by the C runtime's rules and joined again, split back into the same pieces.

#include "app/command_line.h"
#include "fuzz_input.h"
#include "fuzz_target.h"

namespace korrimand::fuzz {

namespace {

// Quoted whole: backslashes doubled before a quote and at the end, quotes escaped.
std::string quoted_for_the_c_runtime(std::string_view argument) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

}  // namespace

KORRIMAND_FUZZ_TARGET(command_line) {
  const std::string line(as_text(std::span<const std::uint8_t>(data, size)));
  const auto split = split_windows_command_line(line);
  const auto arguments = program_arguments(line, {});
  check(split.empty() ? arguments.empty() : arguments.size() + 1 == split.size(),
        "the arguments are the split line without the program's name");
  std::string joined;
  for (const auto& piece : split) joined += (joined.empty() ? "" : " ") + quoted_for_the_c_runtime(piece);
  check(split_windows_command_line(joined) == split, "quoted pieces split back into the same pieces");
  (void)force_flag(arguments);
  (void)positionals(arguments, 0);
  return 0;
}

}  // namespace korrimand::fuzz
