/*
 * Runs korrimand-virtual-deck as a child process and watches the virtual port registry for it.
 * start_virtual_deck launches the deck, then polls through wait_for_port until its sketch port
 * appears. deck_ctl sends commands as a separate short run, and read_text supplies the deck's
 * output for failure messages.
 */
#include "support/virtual_deck.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "support/built_paths.h"
#include "support/process.h"

namespace korrimand::test {

using namespace std::chrono_literals;

CtlResult deck_ctl(const std::string& name, const std::vector<std::string>& words) {
  std::vector<std::string> argv = {test::built::virtual_deck, "ctl", name};
  argv.insert(argv.end(), words.begin(), words.end());
  // Blocks until the ctl run exits; its standard output and then its error output are joined into
  // one text.
  const auto result = test::run_process(argv);
  return {result.exit_code, result.out + result.err};
}

std::optional<ports::VirtualPortEntry> wait_for_port(const std::string& name, std::uint16_t product,
                                                        std::chrono::milliseconds limit, const std::string& other_than) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Polls the whole registry every 20 ms until the deadline. An entry must match the name and
  // product and differ from `other_than`, so a caller can wait for the same name to come back on
  // another device.
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : ports::list_virtual_ports({})) {
      if (entry.name == name && entry.product_id == product && entry.device != other_than) return entry;
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

Result<std::unique_ptr<platform::ChildProcess>> start_virtual_deck(const std::string& name,
                                                                   const std::filesystem::path& card,
                                                                   const std::vector<std::string>& options,
                                                                   const std::filesystem::path& output_file) {
  std::vector<std::string> arguments = {"--name", name, "--card", card.string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  auto started = platform::start_child(test::built::virtual_deck, arguments, output_file);
  if (!started) return started;
  // Uses the default five seconds and the sketch product id; on timeout, whatever the deck has
  // written so far goes into the error.
  if (!wait_for_port(name, sketch_product)) {
    return fail("virtual deck {} registered no port; it said:\n{}", name, read_text(output_file));
  }
  return started;
}

std::string read_text(const std::filesystem::path& path) {
  // A file that cannot be opened leaves the stream with nothing, so the result is empty text.
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace korrimand::test
