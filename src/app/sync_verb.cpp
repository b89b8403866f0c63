// `sync` and `export`: the profiles compiled, then handed to the running daemon, written to the
// deck over the serial port, or written into a folder as a card image.

#include <chrono>

#include "app/command_line.h"
#include "home/daemon_requests.h"
#include "app/verbs.h"
#include "base/utf8_path.h"
#include "compile/config_format.h"
#include "compile/label_glyphs.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "compile/compiler.h"
#include "link/discovery.h"
#include "link/sync.h"
#include "platform/system.h"
#include "platform/files.h"
#include "profile/profiles_folder.h"
#include "profile/settings.h"
#include "snapshot/compiled_profiles.h"

namespace korrimand {
namespace {

using Clock = std::chrono::steady_clock;

// Indexes profile_stats by each profile's position, so the compiled config needs a stats entry for
// every profile in the same order. A profile whose pc_only_bound and live counts are both zero
// logs nothing; glyph warnings follow all profiles.
void log_profile_hints(const CompiledProfiles& compiled) {
  for (std::size_t index = 0; index < compiled.profiles.size(); ++index) {
    const auto& name = compiled.profiles[index].name;
    const auto& stats = compiled.config.profile_stats[index];
    if (stats.pc_only_bound != 0) {
      log_line(fmt::format("{}: {} of {} bound tile(s) need this app running", name, stats.pc_only_bound, stats.bound));
    }
    if (stats.live != 0) log_line(fmt::format("{}: {} live tile(s) show no reading with this app closed", name, stats.live));
  }
  for (const auto& label : labels_without_glyphs(compiled.profiles)) log_line(fmt::format("warning: {}", describe(label)));
}

// Passes on only the inner error of a failed discovery, and moves the found link out to the
// caller.
Result<link::Link> connect_to_deck() {
  auto found = link::discover();
  if (!found) return std::unexpected(found.error().error);
  return std::move(*found);
}

// Returns push_config's count, which the caller treats as the number of icons actually sent; the
// callback logs each step as, say, "  [3/12] path".
Result<std::size_t> push_to_deck(link::Link& deck, const CompiledProfiles& compiled, bool everything) {
  const auto report = [](std::size_t number, std::size_t total, std::string_view path) {
    log_line(fmt::format("  [{}/{}] {}", number, total, path));
  };
  return link::push_config(deck, compiled.config, link::sync_look(std::nullopt, compiled.lift), everything, data_dir(),
                           report);
}

// Finds the deck, pushes, then logs time and counts; a failure at either step is returned
// unchanged with nothing logged.
Status sync_over_serial(const CompiledProfiles& compiled, bool everything) {
  auto deck = connect_to_deck();
  if (!deck) return std::unexpected(deck.error());
  // The clock starts once the deck is found, so discovery time is left out of the reported
  // seconds.
  const auto found_at = Clock::now();
  auto pushed = push_to_deck(*deck, compiled, everything);
  if (!pushed) return std::unexpected(pushed.error());
  const auto seconds = std::chrono::duration<double>(Clock::now() - found_at).count();
  // For example 12 icons with 9 pushed gives 3 unchanged, which also prints the --all hint below.
  const auto unchanged = compiled.config.icons.size() - *pushed;
  log_line(fmt::format("synced in {:.1f}s ({} icon(s) pushed, {} unchanged)", seconds, *pushed, unchanged));
  if (unchanged > 0) log_line(fmt::format("use `{} sync --all` to rewrite everything", platform::command_name()));
  return {};
}

// Lays out DECK/ICONS under the destination, then writes the config image and each icon; the first
// failed write is returned, and files already written stay.
Status write_card_image(const std::filesystem::path& destination, const CompiledConfig& config) {
  const auto deck_folder = destination / "DECK";
  std::error_code error;
  std::filesystem::create_directories(deck_folder / "ICONS", error);
  if (error) return fail("creating {}: {}", utf8_of(deck_folder / "ICONS"), error.message());
  const auto write = [&](std::string_view card_path, std::span<const std::uint8_t> bytes) -> Status {
    // relative_path drops any root from the card path, so an absolute card path is joined under
    // the destination instead of replacing it.
    const auto path = destination / path_from_utf8(card_path).relative_path();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return context(platform::replace_file(path, text), "writing {}", utf8_of(path));
  };
  if (auto written = write(card::config_card_path, config.image); !written) return written;
  for (const auto& icon : config.icons) {
    if (auto written = write(card::icon_card_path(icon.id), icon.raw); !written) return written;
  }
  return {};
}

}  // namespace

// Compiles and logs the hints as sync_verb does, but never asks the daemon and goes straight to
// the serial port.
Status direct_sync(bool everything) {
  auto compiled = load_and_compile(true);
  if (!compiled) return std::unexpected(compiled.error());
  log_profile_hints(*compiled);
  return sync_over_serial(*compiled, everything);
}

Status sync_verb(const Invocation& call) {
  auto compiled = load_and_compile(true);
  if (!compiled) return std::unexpected(compiled.error());
  log_profile_hints(*compiled);
  // Compilation runs before the hand-off, so a broken profile fails the verb even when a daemon is
  // running; this process syncs itself only when the daemon does not take the request.
  auto handed = hand_sync(call.force);
  if (!handed) return std::unexpected(handed.error());
  if (*handed == HandOff::taken) {
    log_line(fmt::format("asked the running deck daemon to sync{}", call.force ? " everything" : ""));
    return {};
  }
  return sync_over_serial(*compiled, call.force);
}

Status export_verb(const Invocation& call) {
  // Only the first positional argument is used as the folder.
  const auto destinations = positionals(call.args, 1);
  if (destinations.empty()) return fail("where to? try: {} export {}", platform::command_name(), platform::example_folder());
  const std::filesystem::path destination = path_from_utf8(destinations.front());
  auto compiled = load_and_compile(false);
  if (!compiled) return std::unexpected(compiled.error());
  if (auto written = write_card_image(destination, compiled->config); !written) return written;
  log_line(fmt::format("wrote {} bytes of config and {} icon(s) to {}", compiled->config.image.size(),
                       compiled->config.icons.size(), utf8_of(destination / "DECK")));
  // Here the hints come after the write, so they follow the summary line.
  log_profile_hints(*compiled);
  return {};
}

}  // namespace korrimand
