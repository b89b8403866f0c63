/*
 * Checks a configuration image before the deck uses it, then reads fields out of it in place.
 * read_config tests the image in a fixed order: header size, magic, grid, profile count, profile
 * table, exact file size, and finally every action code. Each test reads only bytes that an
 * earlier test proved are present. The image is a header, then a profile table, then a macro step
 * table, then tile records laid out page by page. The ConfigView accessors compute byte offsets
 * into that layout and assume read_config has accepted the bytes.
 */
#include "vdeck/config_reader.h"

#include <algorithm>

#include "base/little_endian.h"

namespace korrimand::vdeck {
namespace {

using namespace card;

// Reads four consecutive bytes with no bounds check, so offset + 3 must lie inside the span;
// read_config's exact-size check guarantees this for every record.
ActionCode code_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return ActionCode{bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]};
}

// Tile records start after the header, profile_count profile entries and macro_steps action codes;
// with 2 profiles and 5 steps that is config_header_size + 2 * profile_entry_size + 5 *
// action_code_size.
std::size_t tile_area_offset(const ConfigView& view) {
  return config_header_size + profile_entry_size * view.profile_count + action_code_size * view.macro_steps;
}

// A code the deck could not run safely: an unknown kind, or a macro outside the step table.
Status check_code(const ConfigView& view, ActionCode code, bool in_macro) {
  // Kinds past last_action_kind are refused; the message shows the kind byte masked with
  // kind_mask.
  if (code.action_kind() > static_cast<ActionKind>(last_action_kind)) {
    return fail("unknown action kind {}", static_cast<unsigned>(code.kind & kind_mask));
  }
  // Only a macro placed on a tile has its step range checked; a macro code inside the step table
  // passes here, and run_macro skips it when it runs.
  if (code.action_kind() != ActionKind::macro || in_macro) return {};
  if (code.arg > max_macro_length) return fail("a macro of {} steps (at most {})", code.arg, max_macro_length);
  // Widened to size_t so first + length cannot wrap; a macro starting at step 10 with 4 steps
  // covers 10 to 13 and needs at least 14 steps in the table.
  const std::size_t end = std::size_t{code.macro_first()} + code.arg;
  if (end > view.macro_steps) {
    return fail("macro steps {} to {} run past the {}-step table", code.macro_first(), end - 1, view.macro_steps);
  }
  return {};
}

// The step table is checked first, then the tap and the hold code of every slot of every page of
// every profile; the first refusal comes back with its place added.
Status check_codes(const ConfigView& view) {
  for (std::size_t step = 0; step < view.macro_steps; ++step) {
    if (auto checked = check_code(view, view.macro_step(step), true); !checked) {
      return context(checked, "macro step {}", step);
    }
  }
  for (std::size_t profile = 0; profile < view.profile_count; ++profile) {
    for (std::size_t page = 0; page < view.profiles[profile].page_count; ++page) {
      for (std::size_t slot = 0; slot < view.slots_per_page(); ++slot) {
        for (const ActionCode code : {view.tap(profile, page, slot), view.hold(profile, page, slot)}) {
          if (auto checked = check_code(view, code, false); !checked) {
            return context(checked, "profile {} page {} slot {}", profile, page, slot);
          }
        }
      }
    }
  }
  return {};
}

}  // namespace

// Stops at the first NUL; a name that fills the whole array comes back at full length.
std::string_view ProfileEntry::name_text() const {
  const auto end = std::find(name.begin(), name.end(), '\0');
  return {name.data(), static_cast<std::size_t>(end - name.begin())};
}

// Uses the same base as tile_area_offset, but indexes into the macro table; the caller keeps index
// below macro_steps.
ActionCode ConfigView::macro_step(std::size_t index) const {
  return code_at(bytes, config_header_size + profile_entry_size * profile_count + action_code_size * index);
}

// The pages of all profiles sit back to back, so first_page turns a page within a profile into a
// global page. For example, with first_page 3, page 1 is global page 4, and on a 4x3 grid slot 5
// of that page is record 4 * 12 + 5 = 53.
std::size_t ConfigView::record_offset(std::size_t profile, std::size_t page, std::size_t slot) const {
  const std::size_t global_page = profiles[profile].first_page + page;
  return tile_area_offset(*this) + tile_record_size * (global_page * slots_per_page() + slot);
}

// The icon, tap and hold fields sit at fixed offsets inside a record.
std::uint16_t ConfigView::icon(std::size_t profile, std::size_t page, std::size_t slot) const {
  return u16_at(bytes, record_offset(profile, page, slot) + record_icon);
}

ActionCode ConfigView::tap(std::size_t profile, std::size_t page, std::size_t slot) const {
  return code_at(bytes, record_offset(profile, page, slot) + record_tap);
}

ActionCode ConfigView::hold(std::size_t profile, std::size_t page, std::size_t slot) const {
  return code_at(bytes, record_offset(profile, page, slot) + record_hold);
}

// Only these four column and row pairs pass; the swapped forms, such as 3 columns by 4 rows, are
// refused.
bool grid_on_ladder(std::uint8_t cols, std::uint8_t rows) {
  return (cols == 4 && rows == 3) || (cols == 4 && rows == 2) || (cols == 3 && rows == 2) || (cols == 2 && rows == 1);
}

Result<ConfigView> read_config(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < config_header_size) {
    return fail("truncated: {} bytes, shorter than the {}-byte header", bytes.size(), config_header_size);
  }
  if (!std::equal(config_magic.begin(), config_magic.end(), bytes.begin())) return fail("wrong magic, not DKC3");
  ConfigView view;
  view.bytes = bytes;
  view.cols = bytes[header_cols];
  view.rows = bytes[header_rows];
  view.profile_count = bytes[header_profile_count];
  view.macro_steps = u16_at(bytes, header_macro_steps);
  if (!grid_on_ladder(view.cols, view.rows)) return fail("grid {}x{} is not one the deck can show", view.cols, view.rows);
  // Zero is refused, and the upper bound keeps the count within the profiles array.
  if (view.profile_count == 0 || view.profile_count > max_profiles) {
    return fail("profile count {} is outside 1 to {}", view.profile_count, max_profiles);
  }
  const std::size_t table_end = config_header_size + profile_entry_size * view.profile_count;
  // The whole profile table must be present before any entry is read.
  if (bytes.size() < table_end) {
    return fail("truncated: {} bytes, shorter than the {} profile entries", bytes.size(), view.profile_count);
  }
  for (std::size_t index = 0; index < view.profile_count; ++index) {
    const std::size_t at = config_header_size + profile_entry_size * index;
    ProfileEntry& entry = view.profiles[index];
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), profile_name_size, entry.name.begin());
    entry.page_count = bytes[at + profile_page_count];
    entry.first_page = u16_at(bytes, at + profile_first_page);
    if (entry.page_count == 0) return fail("profile {} has a page count of 0", index);
    // Pages must follow on without gaps or overlaps in profile order. With page counts 2 and 3,
    // first_page must be 0 and then 2, leaving total_pages at 5.
    if (entry.first_page != view.total_pages) {
      return fail("profile {} says its pages start at {}, but the pages before it end at {}", index,
                  entry.first_page, view.total_pages);
    }
    view.total_pages += entry.page_count;
  }
  // The size is derived from the counts alone. A shorter file is reported as truncated and a
  // longer one as trailing bytes, so only an exact match gets through.
  const std::size_t expected = config_file_size(view.profile_count, view.macro_steps, view.total_pages, view.cols, view.rows);
  if (bytes.size() < expected) {
    return fail("truncated: {} bytes, but {} profiles, {} macro steps and {} pages of {}x{} need {}", bytes.size(),
                view.profile_count, view.macro_steps, view.total_pages, view.cols, view.rows, expected);
  }
  if (bytes.size() > expected) return fail("{} bytes past the last tile record", bytes.size() - expected);
  // Run only after the size check, because check_codes reads every record through the accessors.
  if (auto codes = check_codes(view); !codes) return fail(codes.error());
  // The view holds copies of the counts and entries, but its span still points into the caller's
  // bytes.
  return view;
}

}  // namespace korrimand::vdeck
