#include "actions/commands.h"

#include "base/text.h"
#include "profile/web_request.h"

namespace korrimand::actions {
namespace {

constexpr std::string_view nul_character{"\0", 1};

}  // namespace

std::vector<std::string> launch_arguments(std::string_view path, std::string_view args) {
  std::vector<std::string> argv{std::string(path)};
  for (const auto word : split_words(args)) argv.emplace_back(word);
  return argv;
}

Result<std::vector<std::string>> http_arguments(const ActionSpec& action, const WebTool& tool) {
  // curl reads a URL that begins with "-" as an option, expands {a,b} and [1-3] into several
  // requests, and reads a body that begins with "@" from the file it names.
  if (action.url.starts_with('-')) return fail("refusing to request {}: curl would read it as an option", action.url);
  if (action.url.find_first_of("{}[]") != std::string::npos) {
    return fail("refusing to request {}: curl would read its braces or brackets as a pattern", action.url);
  }
  if (action.body.starts_with('@')) return fail("refusing to send a body that begins with @: curl would read a file");
  if (auto checked = check_web_request(action.url, action.method); !checked) return fail(checked.error());
  // curl is told the rule too, for the redirects it could be asked to follow.
  std::vector<std::string> argv{std::string(tool.program), "-s", "--proto", "=http,https", "--proto-redir", "=http,https",
                                "-o", std::string(tool.null_device), "--max-time", "5",
                                "-X", action.method.empty() ? "GET" : action.method, action.url};
  if (!action.body.empty()) {
    for (const auto* extra : {"-H", "Content-Type: application/json", "-d"}) argv.emplace_back(extra);
    argv.push_back(action.body);
  }
  return argv;
}

Status check_link(std::string_view link) {
  if (!link.starts_with("https://")) return fail("refusing to open {}: only https links are opened", link);
  if (link.find(nul_character) != std::string_view::npos) return fail("refusing to open a link that holds a NUL character");
  return {};
}

Status check_no_nul(std::span<const std::string> argv) {
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (argv[i].find(nul_character) == std::string::npos) continue;
    if (i == 0) return fail("cannot start a program whose name holds a NUL character");
    return fail("cannot start {}: argument {} holds a NUL character", argv[0], i);
  }
  return {};
}

}  // namespace korrimand::actions
