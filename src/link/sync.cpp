/*
 * Puts a compiled configuration on the deck's card and records, per icon id, the CRC-32 of the
 * bytes written, in deck-sync.json, so that later syncs send only the faces whose bytes changed.
 * push_config keeps the required order: begin_sync (HELLO, RELOAD, palette, first badge), then
 * sync (changed faces, CONFIG.BIN, deletion of faces no longer configured, RELOAD), then saving
 * the cache whatever sync returned, then finish_sync only after success. The cache is updated as
 * each file lands, so a sync that fails part way still records the faces already written.
 */
#include "link/sync.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "base/little_endian.h"
#include "base/utf8_path.h"
#include "compile/config_format.h"
#include "home/log.h"
#include "link/card_transfer.h"
#include "link/crc.h"
#include "link/handshake.h"
#include "link/sync_badge.h"
#include "platform/files.h"
#include "render/live_colours.h"
#include "render/raw.h"

namespace korrimand::link {
namespace {

constexpr std::string_view cache_file = "deck-sync.json";
constexpr std::uint64_t cache_file_limit = 16 * 1024 * 1024;  // a CRC for each of thousands of faces
// The badge is redrawn at most once per twentieth of the work instead of after every file.
constexpr int badge_steps = 20;

// Only keys made entirely of decimal digits and within u16 are accepted: "12a" and "70000" are
// both rejected.
std::optional<std::uint16_t> icon_id(std::string_view key) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
  if (error != std::errc{} || end != key.data() + key.size() || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::map<std::uint16_t, const CompiledIcon*> icons_by_id(const CompiledConfig& config) {
  std::map<std::uint16_t, const CompiledIcon*> icons;
  for (const auto& icon : config.icons) icons[icon.id] = &icon;
  return icons;
}

// Each cached id missing from the configuration is deleted from the card and erased from the
// cache, whether or not the REMOVE or its ACK succeeded.
void remove_stale_faces(Link& link, const CompiledConfig& config, SyncCache& cache) {
  const auto current = icons_by_id(config);
  for (auto entry = cache.begin(); entry != cache.end();) {
    if (current.contains(entry->first)) {
      ++entry;
      continue;
    }
    const auto path = card::icon_card_path(entry->first);
    if (send(link, FrameType::remove, std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()))) {
      (void)wait_for(link, FrameType::ack, answer_time::ack_after_delete);
    }
    entry = cache.erase(entry);
  }
}

}  // namespace

SyncCache load_sync_cache(const std::filesystem::path& data_folder) {
  auto text = platform::read_file(data_folder / cache_file, cache_file_limit);
  if (!text) return {};
  // Parses without exceptions: invalid JSON gives a discarded value, which is treated as an empty
  // cache.
  const auto document = nlohmann::json::parse(*text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return {};
  const auto icons = document.find("icons");
  if (icons == document.end() || !icons->is_object()) return {};
  SyncCache cache;
  for (const auto& [key, value] : icons->items()) {
    const auto id = icon_id(key);
    // A bad entry is skipped on its own, whether its key is not an id or its value is not an
    // unsigned number within 32 bits; the other entries are still used.
    if (!id || !value.is_number_unsigned() || value.get<std::uint64_t>() > 0xFFFFFFFFu) continue;
    cache[*id] = value.get<std::uint32_t>();
  }
  return cache;
}

std::string sync_cache_json(const SyncCache& cache) {
  // Built by hand; iterating the map gives ids in ascending order, with keys as quoted decimal
  // ids, the form load_sync_cache reads back.
  std::string text = "{\"icons\":{";
  for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
    if (entry != cache.begin()) text += ',';
    text += fmt::format("\"{}\":{}", entry->first, entry->second);
  }
  return text + "}}";
}

Status save_sync_cache(const std::filesystem::path& data_folder, const SyncCache& cache) {
  const auto path = data_folder / cache_file;
  auto saved = platform::replace_file(path, sync_cache_json(cache));
  if (!saved) {
    // The old cache no longer describes the card: left in place, it would let the next sync skip a
    // face whose bytes match it but not what this sync wrote. Without it, everything is rewritten.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return context(std::move(saved), "writing {}", utf8_of(path));
}

Result<std::size_t> sync(Link& link, const CompiledConfig& config, SyncCache& cache, const SyncLook& look,
                         const SyncProgress& progress) {
  std::vector<const CompiledIcon*> changed;
  for (const auto& icon : config.icons) {
    const auto known = cache.find(icon.id);
    // A face is sent when its id is unrecorded or its recorded CRC-32 differs from that of its
    // current bytes.
    if (known == cache.end() || known->second != crc32(icon.raw)) changed.push_back(&icon);
  }
  // The +1 counts CONFIG.BIN, which is written even when no face changed.
  const std::size_t total = changed.size() + 1;
  std::size_t previous_step = 0;
  for (std::size_t index = 0; index < changed.size(); ++index) {
    // Progress is measured in twentieths. With 9 changed faces the total is 10 and the step is 2 *
    // index, so the badge is redrawn from the second face onward. With 99 faces the total is 100,
    // the step is index / 5, and the badge is redrawn every fifth file.
    const std::size_t step = badge_steps * index / total;
    if (step != previous_step) {
      (void)draw_sync_badge(link, static_cast<double>(index) / static_cast<double>(total), look);
    }
    previous_step = step;
    const auto path = card::icon_card_path(changed[index]->id);
    progress(index + 1, total, path);
    if (auto written = write_file(link, path, changed[index]->raw); !written) return std::unexpected(written.error());
    // Recorded right after each write, so a later failure leaves the earlier faces cached.
    cache[changed[index]->id] = crc32(changed[index]->raw);
  }
  progress(total, total, card::config_card_path);
  if (auto written = write_file(link, card::config_card_path, config.image); !written) {
    return std::unexpected(written.error());
  }
  // Runs only after CONFIG.BIN is written, and its failures do not fail the sync.
  remove_stale_faces(link, config, cache);
  // RELOAD is sent without waiting for SHOWING; finish_sync does that waiting.
  if (auto reloaded = send(link, FrameType::reload); !reloaded) return std::unexpected(reloaded.error());
  return changed.size();
}

Status send_palette(Link& link, Rgb accent, int lift) {
  std::vector<std::uint8_t> payload;
  for (const auto value : palette_values(accent, lift)) append_u16(payload, value);
  return send(link, FrameType::palette, payload);
}

Status send_default_palette(Link& link, int lift) { return send_palette(link, live_colour::slate, lift); }

Status begin_sync(Link& link, const SyncLook& look) {
  if (auto greeted = hello(link); !greeted) return std::unexpected(greeted.error());
  // A failed RELOAD send is tolerated; it only skips the wait for SHOWING.
  const bool reloading = send(link, FrameType::reload).has_value();
  // The badge is drawn while the deck reloads, so the line never waits for the drawing.
  const auto badge = render_sync_badge(0.0, look);
  if (reloading) (void)wait_for(link, FrameType::showing, answer_time::showing_at_start);
  // A palette failure fails begin_sync, while the result of the badge blit is ignored.
  if (auto palette = send_default_palette(link, look.lift); !palette) return palette;
  (void)blit(link, badge_x, badge_y, badge_size, badge_size, badge);
  return {};
}

void finish_sync(Link& link, const SyncLook& look) {
  // Drawn while the deck redraws; sent only once the deck shows the new configuration.
  const auto badge = render_sync_badge(std::nullopt, look);
  if (wait_for(link, FrameType::showing, answer_time::showing_at_end)) {
    (void)blit(link, badge_x, badge_y, badge_size, badge_size, badge);
  }
}

Result<std::size_t> push_config(Link& link, const CompiledConfig& config, const SyncLook& look, bool everything,
                                const std::filesystem::path& data_folder, const SyncProgress& progress) {
  if (auto begun = begin_sync(link, look); !begun) return std::unexpected(begun.error());
  // With `everything`, the empty cache makes every face count as changed.
  auto cache = everything ? SyncCache{} : load_sync_cache(data_folder);
  auto pushed = sync(link, config, cache, look, progress);
  // Faces already written stay remembered even when the sync failed part way.
  if (auto saved = save_sync_cache(data_folder, cache); !saved) {
    log_line(fmt::format("the sync cache was not saved ({}); the next sync rewrites every icon", saved.error()));
  }
  // finish_sync runs only after a good push, and it cannot change the returned result.
  if (pushed) finish_sync(link, look);
  return pushed;
}

}  // namespace korrimand::link
