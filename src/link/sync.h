#pragma once
// Putting a compiled configuration on the deck's card: the faces that changed since the last sync,
// then CONFIG.BIN, then the removal of faces no longer used, then RELOAD.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>

#include "base/error.h"
#include "compile/compiled_config.h"
#include "link/link.h"
#include "link/sync_badge.h"
#include "profile/profile_rules.h"

namespace korrimand::link {

/// What the card holds: icon id -> CRC-32 of the RAW bytes last written under it.
using SyncCache = std::map<std::uint16_t, std::uint32_t>;

/// deck-sync.json in the data folder; missing, unreadable or unparsable means empty.
[[nodiscard]] SyncCache load_sync_cache(const std::filesystem::path& data_folder);

/// Writes deck-sync.json as {"icons":{"0":1234,...}}, ids ascending.
[[nodiscard]] Status save_sync_cache(const std::filesystem::path& data_folder, const SyncCache& cache);

/// The cache's file text.
[[nodiscard]] std::string sync_cache_json(const SyncCache& cache);

/// Called before each file: its number from 1, the number of files, its card path.
using SyncProgress = std::function<void(std::size_t number, std::size_t total, std::string_view card_path)>;

/// Writes what changed and updates the cache as files land, the badge drawn with `look`; returns the
/// number of faces pushed.
[[nodiscard]] Result<std::size_t> sync(Link& link, const CompiledConfig& config, SyncCache& cache, const SyncLook& look,
                                       const SyncProgress& progress);

/// PALETTE with `accent` in place of the first colour, each colour lifted by `lift`.
[[nodiscard]] Status send_palette(Link& link, Rgb accent, int lift);

/// PALETTE with the default accent, each colour lifted by `lift`.
[[nodiscard]] Status send_default_palette(Link& link, int lift);

/// What comes before `sync` on a found link: HELLO again, RELOAD with its SHOWING awaited (the
/// outcome ignored), the default palette, and the badge at 0 (a failure to draw it ignored), both
/// lifted by the look's lift.
[[nodiscard]] Status begin_sync(Link& link, const SyncLook& look);

/// The whole push on a found link: `begin_sync`, the faces that changed since deck-sync.json in
/// `data_folder` (every face with `everything`), the cache saved whatever happened (a cache that
/// cannot be saved is logged: the next sync rewrites every face), and `finish_sync` after a good
/// push. Returns the number of faces pushed.
[[nodiscard]] Result<std::size_t> push_config(Link& link, const CompiledConfig& config, const SyncLook& look,
                                              bool everything, const std::filesystem::path& data_folder,
                                              const SyncProgress& progress);

/// What follows a good `sync`: waits for the deck to show the new configuration, then draws the
/// finished badge. Neither can fail the sync.
void finish_sync(Link& link, const SyncLook& look);

}  // namespace korrimand::link
