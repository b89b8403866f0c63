// The runners on Windows: CreateProcessW's command line read back by CommandLineToArgvW, cmd /C,
// and the link check before ShellExecuteW.

#include "actions/runners.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "actions/action_builders.h"
#include "actions/state_folder.h"
#include "platform/process.h"
#include "support/built_paths.h"
#include "support/environment.h"
#include "support/process.h"

namespace korrimand::actions {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::nul_separated;
using test::wait_for_file;

// Gives the built write_arguments program as a string, with make_preferred turning forward slashes
// into backslashes. That way it can be passed to start_detached, compared in error messages, and
// copied by path.
std::string argument_writer() { return fs::path(test::built::write_arguments).make_preferred().string(); }

// Besides the fresh data folder from ActionStateTest, points KORRIMAND_ARGUMENTS_FILE at a file in
// the scratch folder, the same file that arguments_received waits on.
class RunnersWindows : public test::ActionStateTest {
 protected:
  // The base SetUp runs first so that scratch_ exists before arguments_file() builds a path inside
  // it.
  void SetUp() override {
    ActionStateTest::SetUp();
    test::set_environment("KORRIMAND_ARGUMENTS_FILE", arguments_file().string());
  }
  // Resets the variable with std::nullopt before the base TearDown restores APPDATA, so later
  // tests in the same process do not see it.
  void TearDown() override {
    test::set_environment("KORRIMAND_ARGUMENTS_FILE", std::nullopt);
    ActionStateTest::TearDown();
  }
  fs::path arguments_file() const { return scratch_.path() / "arguments"; }
  // Waits for the file, splits its text at NUL characters into arguments, then deletes the file so
  // a later launch in the same test is read fresh. If the file never appears, it records a failure
  // and returns an empty list, so the caller's equality check fails with a readable difference
  // rather than crashing.
  std::vector<std::string> arguments_received() {
    const auto text = wait_for_file(arguments_file());
    EXPECT_TRUE(text) << "the program never wrote its arguments";
    fs::remove(arguments_file());
    return text ? nul_separated(*text) : std::vector<std::string>{};
  }
};

// Each string tests one quoting rule: empty, inner spaces and tabs, quotes, backslashes before a
// quote or at the end, a newline, non-ASCII UTF-8, cmd metacharacters and %-variables, a leading
// dash or at-sign, and spaces at either end. All of them must come back byte for byte.
TEST_F(RunnersWindows, CreateProcessCarriesTrickyArgumentsIntact) {
  const std::vector<std::string> tricky{
      "",          "two words",  "tab\there", "quote\"inside", "\"",          "\"\"",        "back\\slash",
      "trailing\\", "end space\\", "\\\\\"",   "new\nline",     "caf\xC3\xA9\xF0\x9F\x98\x80", "%PATH%",
      "^&|<>",     "-d",         "@file",     " lead",         "trail "};
  // Element 0 is the program itself. Only the elements after it are compared, so the program
  // name's own quoting is not checked here.
  std::vector<std::string> argv{argument_writer()};
  argv.insert(argv.end(), tricky.begin(), tricky.end());
  const auto started = platform::start_detached(argv);
  ASSERT_TRUE(started) << started.error().render();
  EXPECT_EQ(arguments_received(), tricky);
}

// A launch action's args string is split at runs of spaces, and no empty words come from the
// leading or trailing spaces. Quotes and backslashes stay literal, and %USERPROFILE% is not
// expanded.
TEST_F(RunnersWindows, LaunchSplitsAtWhiteSpaceAndPassesEachWordAsItIs) {
  ASSERT_TRUE(run_action([] {
    ActionSpec action{.type = ActionType::launch};
    action.path = argument_writer();
    // This yields four words: "\"quoted\"" keeps both of its quotes, and "back\\" keeps its
    // trailing backslash.
    action.args = "  \"quoted\"  back\\  caf\xC3\xA9  %USERPROFILE%  ";
    return action;
  }()));
  EXPECT_EQ(arguments_received(),
            (std::vector<std::string>{"\"quoted\"", "back\\", "caf\xC3\xA9", "%USERPROFILE%"}));
}

// Covers three refusals. A missing program fails when started, and the system's text follows the
// prefix. A program name with a double quote is refused before starting. A non-UTF-8 argument is
// refused by its index, counting the program as 0, so {writer, "fine", "\xFF"} reports argument 2.
TEST_F(RunnersWindows, StartsRefuseWhatTheCommandLineCannotCarry) {
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  };
  const Case cases[] = {
      {{"korrimand-no-such-program.exe"}, "starting korrimand-no-such-program.exe: "},
      {{"C:\\odd\"name.exe"}, "cannot start C:\\odd\"name.exe: its name holds a double quote"},
      {{argument_writer(), "fine", "\xFF"}, fmt::format("cannot start {}: argument 2 is not UTF-8 text", argument_writer())},
  };
  // Uses starts_with because the missing-program message goes on with error text that the test
  // does not fix.
  for (const auto& [argv, message] : cases) {
    const auto started = platform::start_detached(argv);
    ASSERT_FALSE(started) << message;
    EXPECT_TRUE(started.error().render().starts_with(message)) << started.error().render();
  }
}

TEST_F(RunnersWindows, ShellRunsCmdOnTheWholeCommand) {
  // The space in the file name forces cmd to need the quotes that the command carries.
  const auto out = (scratch_.path() / "out file.txt").string();
  ActionSpec action{.type = ActionType::shell};
  // Quotes, a space in the path and an ampersand: cmd must see the command exactly as written.
  action.command = fmt::format("echo one>\"{0}.part\"&echo \"two\">>\"{0}.part\"&move \"{0}.part\" \"{0}\"", out);
  const auto started = run_action(action);
  ASSERT_TRUE(started) << started.error().render();
  EXPECT_EQ(wait_for_file(out), "one\r\n\"two\"\r\n");

  // A newline inside the command is refused with an error rather than handed to cmd.
  action.command = "echo one\necho two";
  const auto refused = run_action(action);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().render(), "cmd cannot run a command of more than one line");
}

// The check is case-sensitive: an uppercase HTTPS scheme is refused just like http and file.
TEST(LinksWindows, OnlyHttpsReachesShellExecute) {
  for (const std::string address : {"http://example.org/", "HTTPS://example.org/", "file:///C:/Windows/win.ini"}) {
    const auto opened = open_link(address);
    ASSERT_FALSE(opened) << address;
    EXPECT_EQ(opened.error().render(), fmt::format("refusing to open {}: only https links are opened", address));
  }
  // The backend's own failure: ShellExecuteW's small answer for a file that is not there.
  const auto missing = platform::open_with_desktop("Z:\\korrimand\\no\\such\\file.txt");
  ASSERT_FALSE(missing);
  // A path on a drive that is not there reaches ShellExecuteW, and its failure comes back as an
  // error whose text starts with the answer.
  EXPECT_TRUE(missing.error().render().starts_with("ShellExecuteW answered ")) << missing.error().render();
}

// The argument writer stands in for curl.exe in the current folder, which CreateProcessW searches
// before the system's folders, so what curl would be given is read back instead of sent.
TEST_F(RunnersWindows, HttpGivesCurlExeTheJsonBodyIntact) {
  // Copies the writer into the scratch folder as curl.exe and makes that folder current. The
  // previous folder is restored before any ASSERT, so a failure does not leave the process working
  // in the scratch folder.
  fs::copy_file(argument_writer(), scratch_.path() / "curl.exe");
  const auto previous = fs::current_path();
  fs::current_path(scratch_.path());
  // The JSON holds quotes, backslash-escaped quotes, doubled backslashes that end a value, and
  // non-ASCII text. All of it must reach the program as one unchanged argument.
  const std::string body = "{\"say\": \"it's \\\"quoted\\\"\", \"caf\xC3\xA9\": \"C:\\\\dir\\\\\"}";
  const auto sent = run_action(test::http_action("https://example.org/hook?a=1&b=2", "POST", body));
  fs::current_path(previous);
  ASSERT_TRUE(sent) << sent.error().render();
  // The URL's & stays inside one argument, -o NUL throws away the response body, and the body is
  // the single argument after -d.
  EXPECT_EQ(arguments_received(),
            (std::vector<std::string>{"-s", "--proto", "=http,https", "--proto-redir", "=http,https", "-o", "NUL",
                                      "--max-time", "5", "-X", "POST",
                                      "https://example.org/hook?a=1&b=2", "-H", "Content-Type: application/json",
                                      "-d", body}));
}

}  // namespace
}  // namespace korrimand::actions
