// korrimand-virtual-deck: the deck in software. This file only wires its pieces: the options
// (src/vdeck/options), the serving loop (server), the control channel (control_commands) and the
// `ctl` client (ctl_client). The deck's logic is src/vdeck.

#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "home/data_dir.h"
#include "ctl_client.h"
#include "platform/stop_signals.h"
#include "server.h"
#include "vdeck/options.h"

namespace korrimand::vdeck {
namespace {

int run_server(const std::vector<std::string_view>& args) {
  auto options = parse_options(args);
  if (!options) {
    fmt::print(stderr, "korrimand-virtual-deck: {}\n", options.error().render());
    return 2;
  }
  const auto card_root = options->card.value_or(data_dir() / "virtual-deck" / options->name);
  if (auto caught = platform::catch_stop_signals(); !caught) {
    fmt::print(stderr, "korrimand-virtual-deck: {}\n", caught.error().render());
    return 1;
  }
  Server server(std::move(*options), card_root);
  if (auto started = server.start(); !started) {
    fmt::print(stderr, "korrimand-virtual-deck: {}\n", started.error().render());
    server.stop();
    return 1;
  }
  server.serve();
  server.stop();
  return 0;
}

}  // namespace
}  // namespace korrimand::vdeck

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    fmt::print("{}", korrimand::vdeck::usage_text());
    return 0;
  }
  if (!args.empty() && args[0] == "ctl") return korrimand::vdeck::run_control({args.begin() + 1, args.end()});
  return korrimand::vdeck::run_server(args);
}
