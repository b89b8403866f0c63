/*
 * Turns a tile's label into a PNG picture and points the tile at it. write_caption_icon trims the
 * label, sizes it to the tile's slot in the grid, picks a colour that contrasts with the tile's
 * background, has the platform draw it, tints and encodes the pixels, and writes the file under a
 * name hashed from label and colour. make_icon_from_label wraps that in one undo step and then
 * updates the tile.
 */
#include "studio/make_icon.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "base/text.h"
#include "base/utf8_path.h"
#include "platform/files.h"
#include "profile/grid.h"
#include "render/canvas.h"
#include "studio/session.h"

namespace korrimand::studio {
namespace {

// The standard 64-bit FNV-1a offset basis and prime; changing either gives every caption a
// different file name from before.
constexpr std::uint64_t fnv_offset_basis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t fnv_prime = 0x100000001b3ULL;

// One FNV-1a round: the byte is mixed in by XOR before the multiply.
std::uint64_t fnv1a(std::uint64_t hash, std::uint8_t byte) { return (hash ^ byte) * fnv_prime; }

}  // namespace

std::string caption_file_name(std::string_view label, Rgb colour) {
  std::uint64_t hash = fnv_offset_basis;
  // The cast takes each char as its byte value 0-255, so UTF-8 bytes above 127 hash the same
  // whether char is signed or not.
  for (const char c : label) hash = fnv1a(hash, static_cast<std::uint8_t>(c));
  // The colour's bytes follow the label's, red then green then blue, so one label in two colours
  // makes two files.
  for (const std::uint8_t byte : {colour.red, colour.green, colour.blue}) hash = fnv1a(hash, byte);
  return fmt::format("icons/text-{:016x}.png", hash);
}

Image tint_caption(const platform::CaptionPixels& caption, Rgb colour) {
  Image image{caption.width, caption.height, {}};
  // Both sides are widened to size_t before the multiply, so width times height is computed in
  // size_t.
  const auto pixels = static_cast<std::size_t>(caption.width) * static_cast<std::size_t>(caption.height);
  image.rgba.reserve(pixels * 4);
  // caption.rgb is read as three bytes per pixel and the output gets four. Example: a caption
  // pixel of (10, 200, 40) becomes the chosen colour with alpha 200.
  for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
    const auto* rgb = &caption.rgb[pixel * 3];
    image.rgba.insert(image.rgba.end(), {colour.red, colour.green, colour.blue, std::max({rgb[0], rgb[1], rgb[2]})});
  }
  return image;
}

Result<std::string> write_caption_icon(const TileSpec& tile, const std::filesystem::path& profiles_folder,
                                       GridRaw grid, std::size_t slot) {
  const auto label = trim(tile.label);
  if (label.empty()) return fail("the label is only whitespace, so there is nothing to draw");
  // The caption is drawn at the pixel size of slot `slot` in a cols by rows grid.
  const auto rect = tile_rect(grid.cols, grid.rows, static_cast<int>(slot));
  auto background = parse_colour(tile.bg);
  if (!background) return std::unexpected(background.error());
  const auto colour = contrast_colour(*background);
  auto caption = platform::draw_caption(label, rect.width, rect.height, caption_font_heights, caption_margin);
  if (!caption) return std::unexpected(caption.error());
  auto png = encode_png(tint_caption(*caption, colour));
  if (!png) return std::unexpected(png.error());
  // The trimmed label is hashed, so labels that differ only in outer whitespace share one file.
  const auto name = caption_file_name(label, colour);
  const auto file = profiles_folder / path_from_utf8(name);
  std::error_code error;
  // An existing folder is not an error here; failures come back through `error`.
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return fail("creating {}: {}", utf8_of(file.parent_path()), error.message());
  if (auto written = platform::replace_file(file, *png); !written) return std::unexpected(written.error());
  // The name is relative to the profiles folder, which is what the tile stores in its icon.
  return name;
}

void make_icon_from_label(StudioApp& app, TileSlot slot) {
  const auto* tile = tile_at(app, slot);
  // A slot with no tile does nothing and sets no status.
  if (tile == nullptr) return;
  auto name = write_caption_icon(*tile, app.profiles_folder, app.grid, slot.tile);
  if (!name) {
    set_status(app, StatusKind::error, fmt::format("make icon failed: {}", name.error()));
    return;
  }
  // The snapshot is taken after the file is written and before the tile changes, so undo brings
  // back the old icon and label; the PNG stays on disk.
  record_undo(app, "made an icon from a label");
  // `slot` names only page and tile; the profile written is the selected one.
  auto& stored = app.profiles[app.selection.profile].pages[slot.page][slot.tile];
  stored.icon = *name;
  stored.label.clear();
  refresh_unsaved(app);
  set_status(app, StatusKind::ok, fmt::format("tile {} <- {} - the label is in the picture now", slot.tile + 1, *name));
}

}  // namespace korrimand::studio
