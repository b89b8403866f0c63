// The runners end to end on Linux: real programs started detached, a shell, curl against a
// listener of the test's own, and the link opener found on PATH.

#include "actions/runners.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "actions/action_builders.h"
#include "actions/state_folder.h"
#include "support/built_paths.h"
#include "support/http_listener_posix.h"
#include "support/process.h"
#include "support/scoped_variable.h"

namespace korrimand::actions {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::http_action;
using test::HttpListener;
using test::launch_action;
using test::nul_separated;
using test::shell_action;
using test::url_action;
using test::wait_for_file;

// Children of this process that ended and were never waited for.
int zombie_children() {
  // Reads every entry under /proc and counts those whose parent is this process and whose state is
  // Z. Entries without a readable stat line, such as files or processes that have already gone,
  // are skipped.
  int zombies = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces and parentheses, so read after the last ")".
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    // After the last ')' the line goes on with the state letter and the parent's pid; a line that
    // does not parse is skipped.
    if (std::sscanf(line.c_str() + name_end + 1, " %c %d", &state, &parent) != 2) continue;
    if (parent == getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

// scratch_ comes from ActionStateTest. output_ points the helper program at arguments_file() for
// as long as the test runs.
class RunnersPosix : public test::ActionStateTest {
 protected:
  // The test program writes its arguments here; a program found on PATH is a link to it.
  fs::path arguments_file() const { return scratch_.path() / "arguments"; }
  // Links the name to the write_arguments helper in scratch/bin and returns that folder to be used
  // as PATH, so a lookup of the name there starts the helper.
  fs::path on_path(const std::string& name) const {
    fs::create_directories(scratch_.path() / "bin");
    const auto link = scratch_.path() / "bin" / name;
    fs::create_symlink(test::built::write_arguments, link);
    return link.parent_path();
  }
  // Waits for the file, up to 30 s by default, then removes it so the next call waits for a new
  // write instead of reading the previous one again.
  std::vector<std::string> arguments_received() {
    const auto text = wait_for_file(arguments_file());
    EXPECT_TRUE(text) << "the program never wrote its arguments";
    fs::remove(arguments_file());
    return text ? nul_separated(*text) : std::vector<std::string>{};
  }

  // Base members are built before this member, so scratch_ already exists when arguments_file()
  // runs here.
  test::ScopedVariable output_{"KORRIMAND_ARGUMENTS_FILE", arguments_file().string()};
};

// Quotes, a backslash, $, ;, backticks and non-ASCII text all arrive unchanged as separate words,
// which shows that no shell read the text.
TEST_F(RunnersPosix, LaunchPassesEachWordAsItIsWithoutAShell) {
  const auto started = run_action(launch_action(test::built::write_arguments,
                                         "  \"quoted\"   'single'\tcaf\xC3\xA9\xF0\x9F\x98\x80  back\\slash  $HOME  ;ls  "
                                         "`id`  "));
  ASSERT_TRUE(started) << started.error().render();
  EXPECT_EQ(arguments_received(), (std::vector<std::string>{"\"quoted\"", "'single'", "caf\xC3\xA9\xF0\x9F\x98\x80",
                                                            "back\\slash", "$HOME", ";ls", "`id`"}));
}

TEST_F(RunnersPosix, LaunchFailuresSayWhyAndTheNextStartWorks) {
  struct Case {
    ActionSpec action;
    std::string message;
  };
  // The three failures are a name not found on PATH, a folder that cannot be run, and a NUL in an
  // argument, which is caught before anything starts.
  const Case cases[] = {
      {launch_action("korrimand-no-such-program", "a"), "starting korrimand-no-such-program: No such file or directory"},
      {launch_action(scratch_.path().string(), ""), fmt::format("starting {}: Permission denied", scratch_.path().string())},
      {launch_action(test::built::write_arguments, std::string("one tw\0o", 8)),
       fmt::format("cannot start {}: argument 2 holds a NUL character", test::built::write_arguments)},
  };
  for (const auto& [action, message] : cases) {
    const auto started = run_action(action);
    ASSERT_FALSE(started) << message;
    EXPECT_EQ(started.error().render(), message);
    // A normal launch after each failure must still succeed and reach the program, so the failure
    // leaves the runner usable.
    ASSERT_TRUE(run_action(launch_action(test::built::write_arguments, "again")));
    EXPECT_EQ(arguments_received(), std::vector<std::string>{"again"});
  }
}

TEST_F(RunnersPosix, ProgramsThatEndedLeaveNoZombie) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(run_action(launch_action(test::built::write_arguments, std::to_string(i))));
    EXPECT_EQ(arguments_received(), std::vector<std::string>{std::to_string(i)});
  }
  // The programs have ended; each is reaped as soon as it has, without the caller waiting.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (zombie_children() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(zombie_children(), 0);
}

TEST_F(RunnersPosix, ShellRunsTheCommandWholeAndNeverLooksAtItsOutcome) {
  const auto out = scratch_.path() / "out";
  // Several lines, quotes, a dollar and non-ASCII text: the shell gets it all as one command.
  const auto command = fmt::format(
      "printf '%s\\n' \"it's \\\"here\\\"\" > {0}.part\n"
      "echo 'caf\xC3\xA9 $HOME' >> {0}.part && mv {0}.part {0}",
      out.string());
  ASSERT_TRUE(run_action(shell_action(command)));
  EXPECT_EQ(wait_for_file(out), "it's \"here\"\ncaf\xC3\xA9 $HOME\n");

  // A command that fails is started all the same: its exit status is never looked at.
  EXPECT_TRUE(run_action(shell_action("exit 3")));

  // The explicit length of 15 keeps the NUL and the text after it, and the whole command is
  // refused.
  const auto with_nul = run_action(shell_action(std::string("true\0; rm -rf /", 15)));
  ASSERT_FALSE(with_nul);
  EXPECT_EQ(with_nul.error().render(), "cannot run a shell command that holds a NUL character");

  ASSERT_TRUE(run_action(shell_action(fmt::format("echo next > {0}.part && mv {0}.part {0}-next", out.string()))));
  EXPECT_EQ(wait_for_file(out.string() + "-next"), "next\n");
}

// The listener records each request's head and body. A PUT with a body must carry the JSON type
// and the body byte for byte. A GET without a body must have no Content-Type at all.
TEST_F(RunnersPosix, HttpSendsTheMethodTheJsonBodyAndItsType) {
  HttpListener listener;
  const std::string body = "{\"text\": \"it's \\\"quoted\\\"\\n\", \"caf\xC3\xA9\": [1, 2]}\nsecond line";
  ASSERT_TRUE(run_action(http_action(listener.url("/hook?a=1&b=%20"), "PUT", body)));
  const auto put = listener.next();
  ASSERT_TRUE(put);
  EXPECT_TRUE(put->head.starts_with("PUT /hook?a=1&b=%20 HTTP/1.1\r\n")) << put->head;
  EXPECT_NE(put->head.find("\r\nContent-Type: application/json"), std::string::npos) << put->head;
  EXPECT_EQ(put->body, body);

  ASSERT_TRUE(run_action(http_action(listener.url("/plain"), "", "")));
  const auto get = listener.next();
  ASSERT_TRUE(get);
  EXPECT_TRUE(get->head.starts_with("GET /plain HTTP/1.1\r\n")) << get->head;
  EXPECT_EQ(get->head.find("Content-Type"), std::string::npos) << get->head;
  EXPECT_EQ(get->body, "");
}

TEST_F(RunnersPosix, HttpSendsNothingForAnotherProtocolOrAMethodThatIsNoToken) {
  HttpListener listener;
  const auto port = listener.url("").substr(std::string_view("http://").size());
  const ActionSpec hostile[] = {
      http_action("gopher://" + port + "/_SET%20key%20value%0D%0A", "", ""),
      http_action("dict://" + port + "/info", "", ""),
      http_action("telnet://" + port, "", ""),
      http_action(listener.url("/"), "GET / HTTP/1.1\r\nHost: x\r\n\r\nSET key value", ""),
      http_action(listener.url("/"), "GET /a b", ""),
  };
  for (const auto& action : hostile) EXPECT_FALSE(run_action(action)) << action.url << " " << action.method;
  // 1500 ms without any request shows that none of the five actions sent one. The streamed head is
  // only evaluated when the check fails, which is when reached holds a request.
  const auto reached = listener.next(std::chrono::milliseconds(1500));
  EXPECT_FALSE(reached) << reached->head;
}

TEST_F(RunnersPosix, HttpWithoutCurlSaysSoAndWorksOnceCurlIsBack) {
  HttpListener listener;
  fs::create_directories(scratch_.path() / "empty");
  {
    // ScopedVariable restores PATH when this block ends, so the next call finds curl again.
    test::ScopedVariable path("PATH", (scratch_.path() / "empty").string());
    const auto sent = run_action(http_action(listener.url("/"), "", ""));
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().render(), "starting curl: No such file or directory");
  }
  ASSERT_TRUE(run_action(http_action(listener.url("/back"), "", "")));
  const auto request = listener.next();
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->head.starts_with("GET /back HTTP/1.1\r\n")) << request->head;
}

TEST_F(RunnersPosix, UrlHandsTheWholeLinkToTheOpenerOnPath) {
  test::ScopedVariable path("PATH", on_path("xdg-open").string());
  const std::string address = "https://example.org/caf\xC3\xA9?q=\"a b\"&x='1'#$HOME";
  // A link with quotes, spaces, # and $ must arrive as a single argument; open_link takes the same
  // route.
  ASSERT_TRUE(run_action(url_action(address)));
  EXPECT_EQ(arguments_received(), std::vector<std::string>{address});
  ASSERT_TRUE(open_link("https://example.org/"));
  EXPECT_EQ(arguments_received(), std::vector<std::string>{"https://example.org/"});
}

TEST_F(RunnersPosix, LinksAreRefusedBeforeAnyOpenerStarts) {
  fs::create_directories(scratch_.path() / "empty");
  test::ScopedVariable path("PATH", (scratch_.path() / "empty").string());
  // No opener on PATH: a refusal can only come from the check that runs first.
  struct Case {
    std::string link;
    std::string message;
  };
  // With no opener on PATH, only the https link gets past the check; it then fails at starting
  // xdg-open, under "could not open". open_link and the URL action must give the same messages.
  const Case cases[] = {
      {"HTTPS://example.org/", "refusing to open HTTPS://example.org/: only https links are opened"},
      {"http://example.org/", "refusing to open http://example.org/: only https links are opened"},
      {"https://example.org/",
       "could not open https://example.org/: starting xdg-open: No such file or directory"},
  };
  for (const auto& [address, message] : cases) {
    const auto opened = open_link(address);
    ASSERT_FALSE(opened) << address;
    EXPECT_EQ(opened.error().render(), message);
    const auto run = run_action(url_action(address));
    ASSERT_FALSE(run) << address;
    EXPECT_EQ(run.error().render(), message);
  }
}

}  // namespace
}  // namespace korrimand::actions
