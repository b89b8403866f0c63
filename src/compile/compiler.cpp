/*
 * Builds the card image and the PC's answer tables from the profiles, with all shared state kept
 * in one Compilation. compile walks the profiles in order, and compile_profile adds a
 * profile-table entry, builds the backdrop and runs compile_slot for each grid slot of each page.
 * Each slot appends a face id and two action codes to tile_stream, while encode_action appends PC
 * actions and macro steps to the shared tables and icon_id_for gives identical faces one id. Once
 * every profile succeeds, lay_out_image joins header, profile table, macro steps and tile stream.
 * The first error returns, and no partial result is returned with it.
 */
#include "compile/compiler.h"

#include <string_view>
#include <unordered_map>

#include "base/little_endian.h"
#include "compile/action_encoding.h"
#include "compile/tile_check.h"
#include "compile/tile_rules.h"
#include "profile/grid.h"
#include "render/raw.h"
#include "render/screen.h"

namespace korrimand {
namespace {

using card::ActionCode;
using card::ActionKind;

// Everything one compilation builds up before the image is laid out.
struct Compilation {
  // References into compile's arguments; the Compilation lives only for that call.
  const std::vector<Profile>& profiles;
  const std::filesystem::path& profiles_folder;
  int cols;
  int rows;
  const CompileOptions& options;

  ActionTables tables;
  std::vector<std::uint8_t> profile_table;
  std::vector<std::uint8_t> tile_stream;
  // A multimap, because different faces can share a hash; each value is an index into
  // result.icons.
  std::unordered_multimap<std::size_t, std::uint16_t> icons_by_hash;
  CompiledConfig result;
};

// Kind first, then arg, b2 and b3.
void put_code(std::vector<std::uint8_t>& out, const ActionCode& code) {
  out.insert(out.end(), {code.kind, code.arg, code.b2, code.b3});
}

// Identical faces share one id; ids follow first appearance.
std::uint16_t icon_id_for(Compilation& run, RawBytes raw) {
  // Any hash serves, since matches are confirmed byte for byte; the library's string hash is cheaper
  // than a CRC-32 over every face.
  const auto hash = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
  // Every candidate with this hash is compared in full, and the first equal face is reused: twelve
  // identical blank slots yield one icon.
  const auto [first, last] = run.icons_by_hash.equal_range(hash);
  for (auto match = first; match != last; ++match) {
    if (run.result.icons[match->second].raw == raw) return match->second;
  }
  // The id is the next position, so ids match indices in result.icons.
  const auto id = static_cast<std::uint16_t>(run.result.icons.size());
  run.result.icons.push_back(CompiledIcon{id, std::move(raw)});
  run.icons_by_hash.emplace(hash, id);
  return id;
}

Result<std::uint16_t> slot_face(Compilation& run, const TileSpec& tile, const std::optional<Backdrop>& backdrop,
                                int slot) {
  // A tile that draws its own face gets its slice of the backdrop, if any; otherwise the
  // backdrop's empty face; with neither, no_icon.
  const auto rect = tile_rect(run.cols, run.rows, slot);
  if (draws_own_face(tile)) {
    const auto piece = backdrop ? slot_piece(*backdrop, slot) : std::nullopt;
    auto raw = render_face(tile, run.profiles_folder, piece, rect.width, rect.height, run.options.render);
    if (!raw) return std::unexpected(raw.error());
    return icon_id_for(run, std::move(*raw));
  }
  if (backdrop) return icon_id_for(run, to_raw(empty_slot_face(*backdrop, slot), run.options.render.lift));
  return card::no_icon;
}

// The mark is ORed into the kind byte and skipped for none, so an unbound action stays none.
ActionCode with_confirm(ActionCode code, bool confirm) {
  if (confirm && code.action_kind() != ActionKind::none) code.kind |= card::confirm_mark;
  return code;
}

// A slot counts as PC-only when neither code runs on the deck; since none is not deck-run, a PC
// tap with no hold counts, but a chord tap does not. Live is counted whether or not the tile is
// bound.
void count_slot(ProfileStats& stats, const TileSpec& tile, const ActionCode& tap, const ActionCode& hold) {
  if (tap.action_kind() != ActionKind::none || hold.action_kind() != ActionKind::none) {
    ++stats.bound;
    if (!runs_on_deck(tap.action_kind()) && !runs_on_deck(hold.action_kind())) ++stats.pc_only_bound;
  }
  if (tile.live) ++stats.live;
}

Status compile_slot(Compilation& run, const Profile& profile, const std::optional<Backdrop>& backdrop,
                    const TileSpec& tile, int slot, ProfileStats& stats) {
  // The face is written before the rules are checked; an error anywhere abandons the whole stream.
  auto icon = slot_face(run, tile, backdrop, slot);
  if (!icon) return std::unexpected(icon.error());
  append_u16(run.tile_stream, *icon);
  const auto& translate = run.options.translate_chord;
  // Rules local to the tile run before anything is appended to the shared tables.
  if (auto rules = check_tile_rules(tile, profile, run.profiles.size(), translate); !rules) return rules;
  // What is left to fail is what the tiles share: the card's tables and the timers' lengths.
  auto tap = encode_action(tile.tap, run.tables, translate);
  if (!tap) return std::unexpected(tap.error());
  if (auto toggles = check_toggles(tile, profile.name, run.result.toggle_states); !toggles) return toggles;
  if (auto timers = check_timers(tile, profile.name, run.result.timer_secs); !timers) return timers;
  // One entry per slot, empty ones included, in the same order as the tile records.
  run.result.slot_taps.push_back(SlotTap{swappable(*tap), tap->arg});
  auto hold = encode_action(tile.hold, run.tables, translate);
  if (!hold) return std::unexpected(hold.error());
  // Each slot record is 10 bytes: the 2-byte face id, the tap code, then the hold code.
  put_code(run.tile_stream, with_confirm(*tap, tile.tap_confirm));
  put_code(run.tile_stream, with_confirm(*hold, tile.hold_confirm));
  count_slot(stats, tile, *tap, *hold);
  return {};
}

// The name is cut or zero-padded to profile_name_size. The page count fits one byte because
// compile_profile checks it first, and first_page is the profile's page index across all profiles.
void add_profile_entry(Compilation& run, const Profile& profile, std::uint16_t first_page) {
  const auto name_bytes = std::min(profile.name.size(), card::profile_name_size);
  run.profile_table.insert(run.profile_table.end(), profile.name.begin(), profile.name.begin() + static_cast<std::ptrdiff_t>(name_bytes));
  run.profile_table.resize(run.profile_table.size() + card::profile_name_size - name_bytes, 0);
  run.profile_table.push_back(static_cast<std::uint8_t>(profile.pages.size()));
  append_u16(run.profile_table, first_page);
  run.result.first_pages.push_back(first_page);
}

Status compile_profile(Compilation& run, const Profile& profile, std::uint16_t first_page) {
  // Both checks run before the profile-table entry is added.
  if (profile.pages.empty()) return fail("profile {} has no pages", profile.name);
  if (profile.pages.size() > card::max_pages_per_profile) {
    return fail("profile {} has {} pages (max 255)", profile.name, profile.pages.size());
  }
  add_profile_entry(run, profile, first_page);
  auto backdrop = context(build_backdrop(profile.screen, run.profiles_folder, run.cols, run.rows), "profile {}", profile.name);
  if (!backdrop) return std::unexpected(backdrop.error());
  // Each page gets a record for every grid slot, with missing tiles compiled as the default
  // TileSpec: on a 4x3 grid, a page of 5 tiles fills slots 5-11 with empty_tile.
  const auto slots = static_cast<std::size_t>(run.cols * run.rows);
  ProfileStats stats;
  const TileSpec empty_tile;
  for (std::size_t page_index = 0; page_index < profile.pages.size(); ++page_index) {
    const auto& page = profile.pages[page_index];
    if (page.size() > slots) {
      return fail("profile {} has a page with {} tiles (the {}x{} grid holds {})", profile.name, page.size(), run.cols,
                  run.rows, slots);
    }
    for (std::size_t slot = 0; slot < slots; ++slot) {
      const TileSpec& tile = slot < page.size() ? page[slot] : empty_tile;
      auto compiled = compile_slot(run, profile, *backdrop, tile, static_cast<int>(slot), stats);
      // The error gains the tile's location in profile, page and slot before it returns.
      if (!compiled) return fail(wrap(compiled.error(), tile_whereabouts(profile.name, page_index, slot, tile.label)));
    }
  }
  run.result.profile_stats.push_back(stats);
  return {};
}

std::vector<std::uint8_t> lay_out_image(const Compilation& run) {
  // Sized first: the whole image is known, and GCC 12 then sees no growth from an empty vector (its
  // -Warray-bounds misfires on that path at -O2).
  std::vector<std::uint8_t> image;
  // The 5 covers the cols, rows and profile-count bytes plus the 16-bit macro-step count.
  image.reserve(card::config_magic.size() + 5 + run.profile_table.size() + run.tables.macro_steps.size() * 4 +
                run.tile_stream.size());
  image.insert(image.end(), card::config_magic.begin(), card::config_magic.end());
  image.push_back(static_cast<std::uint8_t>(run.cols));
  image.push_back(static_cast<std::uint8_t>(run.rows));
  image.push_back(static_cast<std::uint8_t>(run.profiles.size()));
  append_u16(image, static_cast<std::uint16_t>(run.tables.macro_steps.size()));
  image.insert(image.end(), run.profile_table.begin(), run.profile_table.end());
  for (const auto& step : run.tables.macro_steps) put_code(image, step);
  image.insert(image.end(), run.tile_stream.begin(), run.tile_stream.end());
  return image;
}

}  // namespace

Result<CompiledConfig> compile(const std::vector<Profile>& profiles, const std::filesystem::path& profiles_folder,
                               int cols, int rows, const CompileOptions& options) {
  if (profiles.empty()) return fail("no profiles defined");
  if (profiles.size() > card::max_profiles) {
    return fail("more than {} profiles (device caps at {})", card::max_profiles, card::max_profiles);
  }
  Compilation run{profiles, profiles_folder, cols, rows, options, {}, {}, {}, {}, {}};
  // Pages are numbered continuously across profiles: profiles of 3 and 2 pages start at 0 and 3.
  std::uint16_t first_page = 0;
  for (const auto& profile : profiles) {
    if (auto compiled = compile_profile(run, profile, first_page); !compiled) return std::unexpected(compiled.error());
    first_page = static_cast<std::uint16_t>(first_page + profile.pages.size());
  }
  run.result.image = lay_out_image(run);
  // Macro steps are already in the image; only the PC-side actions move into the result.
  run.result.pc_actions = std::move(run.tables.pc_actions);
  run.result.cols = cols;
  run.result.rows = rows;
  return std::move(run.result);
}

}  // namespace korrimand
