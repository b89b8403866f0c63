/*
 * Sends one command to a virtual deck and prints its answer. args[0] names the deck, and the other
 * words are joined into a request line. That line goes to the "<name>.ctl" channel in the virtual
 * ports folder, with five seconds to answer. An answer starting with "error:" is printed to
 * standard error and gives exit code 1.
 */
#include "ctl_client.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "base/utf8_path.h"
#include "ports/virtual_ports.h"
#include "platform/request_channel.h"
#include "vdeck/options.h"

namespace korrimand::vdeck {
namespace {

// Joins args[1] onward with single spaces; the deck name in args[0] is not part of the request.
std::string request_line(const std::vector<std::string_view>& args) {
  std::string request;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string word(args[i]);
    // The deck runs elsewhere: a relative screenshot path means the caller's folder.
    if (i == 2 && args[1] == "screenshot") word = utf8_of(std::filesystem::absolute(path_from_utf8(word)));
    request += (i > 1 ? " " : "") + word;
  }
  return request;
}

}  // namespace

int run_control(const std::vector<std::string_view>& args) {
  if (args.size() < 2) {
    fmt::print(stderr, "{}", usage_text());
    return 2;
  }
  auto folder = ports::virtual_ports_dir();
  if (!folder) {
    fmt::print(stderr, "korrimand-virtual-deck: {}\n", folder.error().render());
    return 1;
  }
  // The answer is the deck's whole reply text, newline included.
  auto answer = platform::send_request(*folder / (std::string(args[0]) + ".ctl"), request_line(args), std::chrono::seconds(5));
  if (!answer) {
    fmt::print(stderr, "korrimand-virtual-deck: no virtual deck called {} answered: {}\n", args[0], answer.error().render());
    return 1;
  }
  const bool refused = answer->starts_with("error:");
  // The answer is written byte for byte, with no newline added.
  std::fwrite(answer->data(), 1, answer->size(), refused ? stderr : stdout);
  return refused ? 1 : 0;
}

}  // namespace korrimand::vdeck
