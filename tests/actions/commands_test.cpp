// The argument lists the runners hand to programs, and the texts they refuse to hand on.

#include "actions/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/action_builders.h"

namespace korrimand::actions {
namespace {

using Argv = std::vector<std::string>;
using test::http_action;

// The Linux and Windows tools differ only in the program name and the null device that output is
// sent to, as the first two expected lists show.
const WebTool linux_curl{"curl", "/dev/null"};
const WebTool windows_curl{"curl.exe", "NUL"};

// Every list has -s, http and https as the only protocols for the request and for redirects,
// output sent to the null device, a 5 second limit, then -X with the method and the URL. -H with
// the JSON type and -d follow only when the body is not empty. An empty method becomes GET, and
// "delete" is passed on as written, without upper-casing.
TEST(HttpArguments, FollowTheMethodAndAddTheJsonHeaderOnlyForABody) {
  struct Case {
    ActionSpec action;
    WebTool tool;
    Argv expected;
  };
  // The body with escaped quotes, a line break and a two-byte character is handed on byte for byte
  // as a single -d argument.
  const Case cases[] = {
      {http_action("https://h/x", "", ""), linux_curl,
       {"curl", "-s", "--proto", "=http,https", "--proto-redir", "=http,https", "-o", "/dev/null", "--max-time", "5", "-X", "GET", "https://h/x"}},
      {http_action("https://h/x", "", ""), windows_curl,
       {"curl.exe", "-s", "--proto", "=http,https", "--proto-redir", "=http,https", "-o", "NUL", "--max-time", "5", "-X", "GET", "https://h/x"}},
      {http_action("http://127.0.0.1:8/hook", "POST", R"({"say": "hi \"there\"",
"é": 1})"),
       linux_curl,
       {"curl", "-s", "--proto", "=http,https", "--proto-redir", "=http,https", "-o", "/dev/null", "--max-time", "5", "-X", "POST", "http://127.0.0.1:8/hook", "-H",
        "Content-Type: application/json", "-d", "{\"say\": \"hi \\\"there\\\"\",\n\"\xC3\xA9\": 1}"}},
      {http_action("https://h/?a=1&b=2", "delete", ""), linux_curl,
       {"curl", "-s", "--proto", "=http,https", "--proto-redir", "=http,https", "-o", "/dev/null", "--max-time", "5", "-X", "delete", "https://h/?a=1&b=2"}},
      // A method or body that looks like an option is still the value of -X or -d.
      {http_action("https://h/", "-v", "-d"), linux_curl,
       {"curl", "-s", "--proto", "=http,https", "--proto-redir", "=http,https", "-o", "/dev/null", "--max-time", "5", "-X", "-v", "https://h/", "-H",
        "Content-Type: application/json", "-d", "-d"}},
  };
  // ASSERT_TRUE ends the case when the result holds an error, so the error's text is printed and
  // *argv is never read from an empty result.
  for (const auto& [action, tool, expected] : cases) {
    const auto argv = http_arguments(action, tool);
    ASSERT_TRUE(argv) << argv.error().render();
    EXPECT_EQ(*argv, expected) << action.url;
  }
}

// Each refusal has an exact message. The cases are a URL that begins with '-', braces or brackets,
// a body that begins with @, a scheme other than http or https, and a method that holds CR LF.
TEST(HttpArguments, RefuseWhatCurlWouldReadAsSomethingElse) {
  struct Case {
    ActionSpec action;
    std::string message;
  };
  const Case cases[] = {
      {http_action("-o/tmp/x", "", ""), "refusing to request -o/tmp/x: curl would read it as an option"},
      {http_action("https://h/{a,b}", "", ""),
       "refusing to request https://h/{a,b}: curl would read its braces or brackets as a pattern"},
      {http_action("https://h/[1-9]", "", ""),
       "refusing to request https://h/[1-9]: curl would read its braces or brackets as a pattern"},
      {http_action("https://h/", "POST", "@/etc/passwd"), "refusing to send a body that begins with @: curl would read a file"},
      {http_action("gopher://127.0.0.1:6379/_SET", "", ""),
       "refusing to request gopher://127.0.0.1:6379/_SET: only http:// and https:// addresses are requested"},
      {http_action("file:///etc/hostname", "", ""),
       "refusing to request file:///etc/hostname: only http:// and https:// addresses are requested"},
      {http_action("http://127.0.0.1:6379/", "GET / HTTP/1.1\r\n\r\nSET", ""),
       "refusing to send the method GET / HTTP/1.1\r\n\r\nSET: a method is one word of letters, digits and "
       "!#$%&'*+-.^_`|~"},
  };
  // All refusals are checked with linux_curl.
  for (const auto& [action, message] : cases) {
    const auto argv = http_arguments(action, linux_curl);
    ASSERT_FALSE(argv) << action.url;
    EXPECT_EQ(argv.error().render(), message);
  }
}

// The program comes first, then args split at runs of space, tab, CR and LF. Quotes group nothing,
// so "\"a b\"" gives the two words "\"a" and "b\"". $ and ; stay inside their words. Empty or
// blank args leave only the program.
TEST(LaunchArguments, SplitAtRunsOfWhiteSpaceWithoutQuoting) {
  struct Case {
    std::string args;
    Argv expected;
  };
  const Case cases[] = {
      {"", {"/opt/app"}},
      {"   ", {"/opt/app"}},
      {"  one   two  ", {"/opt/app", "one", "two"}},
      {"\tone\t\ntwo\r\n", {"/opt/app", "one", "two"}},
      {R"("a b" 'c')", {"/opt/app", "\"a", "b\"", "'c'"}},
      {"caf\xC3\xA9 $HOME ;ls", {"/opt/app", "caf\xC3\xA9", "$HOME", ";ls"}},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(launch_arguments("/opt/app", args), expected) << args;
}

TEST(CheckLink, OpensOnlyHttpsLinksSpelledInSmallLetters) {
  struct Case {
    std::string link;
    std::string refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"https://example.org/a?b=c", ""},
      {"https://", ""},
      {"HTTPS://example.org/", "refusing to open HTTPS://example.org/: only https links are opened"},
      {"Https://example.org/", "refusing to open Https://example.org/: only https links are opened"},
      {"http://example.org/", "refusing to open http://example.org/: only https links are opened"},
      {" https://example.org/", "refusing to open  https://example.org/: only https links are opened"},
      {"file:///etc/passwd", "refusing to open file:///etc/passwd: only https links are opened"},
      {"", "refusing to open : only https links are opened"},
      {std::string("https://a\0b", 11), "refusing to open a link that holds a NUL character"},
  };
  // An empty refusal marks a case that must be accepted.
  for (const auto& [link, refusal] : cases) {
    const auto checked = check_link(link);
    if (refusal.empty()) {
      EXPECT_TRUE(checked) << link;
    } else {
      ASSERT_FALSE(checked) << link;
      EXPECT_EQ(checked.error().render(), refusal);
    }
  }
}

// Empty, spaced and non-UTF-8 arguments pass; only a NUL is refused. Arguments are counted from
// the program name as 0, so "cut\0here" in third place is argument 2. A NUL in the name gets a
// message that leaves the name out.
TEST(CheckNoNul, NamesTheArgumentThatWouldBeCutShort) {
  EXPECT_TRUE(check_no_nul(Argv{"prog", "", "a b", "\xFF"}));
  const auto in_argument = check_no_nul(Argv{"prog", "fine", std::string("cut\0here", 8)});
  ASSERT_FALSE(in_argument);
  EXPECT_EQ(in_argument.error().render(), "cannot start prog: argument 2 holds a NUL character");
  // The explicit length of 5 keeps the NUL and what follows it; a plain literal would end at the
  // NUL.
  const auto in_name = check_no_nul(Argv{std::string("pr\0og", 5)});
  ASSERT_FALSE(in_name);
  EXPECT_EQ(in_name.error().render(), "cannot start a program whose name holds a NUL character");
}

}  // namespace
}  // namespace korrimand::actions
