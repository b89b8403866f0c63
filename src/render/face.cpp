#include "render/face.h"

#include <algorithm>
#include <cstdint>

#include "base/utf8_path.h"
#include "render/font.h"
#include "render/resample.h"

namespace korrimand {
namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb placeholder_text{0x96, 0x9E, 0xB0};
// Width of the black border; the bevel and the background average both start inside it.
constexpr int gutter = 2;

// Space around a picture: 6 pixels on each side, and 14 more below it for a label.
constexpr int picture_margin = 12;
constexpr int label_band = 14;

// Mean of the inclusive rectangle, read through the clamping pixel_at. `otherwise` is returned
// only when the range is empty (right < left or bottom < top).
Rgb average(const Canvas& canvas, int left, int top, int right, int bottom, Rgb otherwise) {
  long long sums[3] = {0, 0, 0};
  long long count = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const Rgb pixel = pixel_at(canvas, x, y);
      sums[0] += pixel.red;
      sums[1] += pixel.green;
      sums[2] += pixel.blue;
      ++count;
    }
  }
  if (count == 0) return otherwise;
  // Integer division truncates each channel's mean.
  return {static_cast<std::uint8_t>(sums[0] / count), static_cast<std::uint8_t>(sums[1] / count),
          static_cast<std::uint8_t>(sums[2] / count)};
}

// Each bevel pixel is its own fill lightened or darkened; the side columns come last and win where
// they cross the rows.
template <typename Shade>
void draw_bevel(Canvas& canvas, Shade shade) {
  const int w = canvas.width;
  const int h = canvas.height;
  // The two inner rows at the top are lit by 40 and then 18, and the two at the bottom are
  // darkened by 40 and then 18.
  for (const auto& [y, amount] : {std::pair{2, 40}, {3, 18}, {h - 3, -40}, {h - 4, -18}}) {
    for (int x = gutter; x <= w - 3; ++x) shade(x, y, amount);
  }
  // The left inner column is lit by 18 and the right one darkened by 18 on every inner row,
  // overriding the row shading where they cross.
  for (int y = gutter; y <= h - 3; ++y) {
    shade(2, y, 18);
    shade(w - 3, y, -18);
  }
}

// Positive amounts lighten and negative ones darken by their magnitude.
Rgb shaded(Rgb base, int amount) { return amount > 0 ? lighten(base, amount) : darken(base, -amount); }

void draw_label(Canvas& canvas, const std::string& label, Rgb background, bool has_picture, bool outline) {
  const int w = canvas.width;
  const int h = canvas.height;
  // Double size is used when 12 pixels per character fit in the width less 8; a 72-wide face
  // allows up to 5 characters.
  const int scale = text_length(label) * 12 <= w - 8 ? 2 : 1;
  // Longer labels are cut to 6 characters at double size or 11 at single size, ending in "..".
  const std::string text = fit_label(label, scale == 2 ? 6 : 11);
  const int x = centred_text_x(w, text, scale);
  // With a picture the label sits near the bottom edge; without one it is centred vertically on
  // its 7 or 14 rows.
  const int y = has_picture ? (scale == 1 ? h - 13 : h - 20) : (scale == 1 ? (h - 7) / 2 : (h - 14) / 2);
  const Rgb colour = contrast_colour(background);
  // The opposite colour is drawn one pixel left, right, up and down first, so the text keeps an
  // outline over busy pixels.
  if (outline) {
    const Rgb opposite = colour == black ? white : black;
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      draw_text(canvas, x + dx, y + dy, text, scale, opposite);
    }
  }
  draw_text(canvas, x, y, text, scale, colour);
}

void draw_marks(Canvas& canvas, Rgb background, bool hold) {
  draw_corner_marks(canvas, background);
  if (hold) draw_hold_mark(canvas, background);
}

}  // namespace

FaceBase draw_face_base(Rgb fill, const BackdropPiece* piece, int width, int height) {
  // Without a backdrop the background is exactly the fill.
  if (piece == nullptr) {
    Canvas canvas = make_canvas(width, height, fill);
    draw_gutter(canvas);
    // One colour under the whole bevel: each row or column mark is one colour too.
    draw_bevel(canvas, [&](int x, int y, int amount) { set_pixel(canvas, x, y, shaded(fill, amount)); });
    return {std::move(canvas), fill};
  }
  Canvas filled = make_canvas(width, height);
  const Canvas& under = piece->image;
  // When the piece is the face's size, its bytes are read at the face's own offset; otherwise
  // pixel_at clamps into it.
  const bool same_size = under.width == width && under.height == height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
      const Rgb pixel = same_size ? Rgb{under.pixels[at], under.pixels[at + 1], under.pixels[at + 2]} : pixel_at(under, x, y);
      // tint_blend clamps the tint to 0-100: 0 keeps the backdrop and 100 gives the plain fill.
      const Rgb washed = tint_blend(pixel, fill, piece->tint);
      filled.pixels[at] = washed.red;
      filled.pixels[at + 1] = washed.green;
      filled.pixels[at + 2] = washed.blue;
    }
  }
  // The bevel shades each pixel from the unbevelled `filled` copy, so a pixel where a row and a
  // column cross is shaded once from its washed colour, not twice.
  Canvas canvas = filled;
  draw_gutter(canvas);
  draw_bevel(canvas, [&](int x, int y, int amount) { set_pixel(canvas, x, y, shaded(pixel_at(filled, x, y), amount)); });
  // The background is the mean of the washed area inside the gutter, taken before the bevel.
  const Rgb background = average(filled, gutter, gutter, width - 1 - gutter, height - 1 - gutter, fill);
  return {std::move(canvas), background};
}

void draw_gutter(Canvas& canvas) {
  // Top, bottom, left and right bands, each as thick as the gutter.
  fill_rect(canvas, 0, 0, canvas.width, gutter, black);
  fill_rect(canvas, 0, canvas.height - gutter, canvas.width, gutter, black);
  fill_rect(canvas, 0, 0, gutter, canvas.height, black);
  fill_rect(canvas, canvas.width - gutter, 0, gutter, canvas.height, black);
}

void draw_corner_marks(Canvas& canvas, Rgb background) {
  const Rgb colour = mark_colour(background);
  const int w = canvas.width;
  const int h = canvas.height;
  // Each L is a 10 x 2 bar and a 2 x 10 bar sharing a corner, inset 4 pixels from the edges.
  fill_rect(canvas, 4, 4, 10, 2, colour);
  fill_rect(canvas, 4, 4, 2, 10, colour);
  fill_rect(canvas, w - 14, h - 6, 10, 2, colour);
  fill_rect(canvas, w - 6, h - 14, 2, 10, colour);
}

void draw_hold_mark(Canvas& canvas, Rgb background) {
  const Rgb colour = mark_colour(background);
  // Seven rows, each starting one pixel further right and all ending at width - 4, form a
  // triangle: row 3 is 7 pixels wide and row 9 is 1.
  for (int i = 0; i < 7; ++i) {
    const int left = canvas.width - 10 + i;
    fill_rect(canvas, left, 3 + i, canvas.width - 4 - left + 1, 1, colour);
  }
}

FittedSize fit_into(int width, int height, int box_width, int box_height) {
  if (width <= 0 || height <= 0) return {};
  box_width = std::max(box_width, 1);
  box_height = std::max(box_height, 1);
  // The scale is the smaller of box / size across and down; working in whole numbers keeps the
  // side that sets the scale exactly the box's, where floating point could land one pixel short.
  const auto w = static_cast<long long>(width);
  const auto h = static_cast<long long>(height);
  // Compares box_width / width with box_height / height by cross-multiplying in 64 bits. Example:
  // 100 x 50 into 60 x 60 gives 3000 <= 6000, so the size is 60 x (50*60/100 = 30).
  if (static_cast<long long>(box_width) * h <= static_cast<long long>(box_height) * w) {
    return {box_width, static_cast<int>(std::max(1LL, h * box_width / w))};
  }
  return {static_cast<int>(std::max(1LL, w * box_height / h)), box_height};
}

void draw_fitted_picture(Canvas& canvas, const Image& picture, int box_width, int box_height, int centre_x,
                         int centre_y) {
  const Image trimmed = trim_transparent(picture);
  if (trimmed.width <= 0 || trimmed.height <= 0) return;
  const FittedSize size = fit_into(trimmed.width, trimmed.height, box_width, box_height);
  Image placed;
  // An exact size keeps the pixels, a picture that grows in both directions uses nearest
  // neighbour, and any shrink uses Lanczos.
  if (size.width == trimmed.width && size.height == trimmed.height) {
    placed = trimmed;
  } else if (size.width >= trimmed.width && size.height >= trimmed.height) {
    placed = resize_nearest(trimmed, size.width, size.height);
  } else {
    placed = resize_lanczos(trimmed, size.width, size.height);
  }
  // Halving the placed size puts the picture's middle on the centre point.
  const int left = centre_x - placed.width / 2;
  const int top = centre_y - placed.height / 2;
  for (int y = 0; y < placed.height; ++y) {
    for (int x = 0; x < placed.width; ++x) {
      const auto* pixel = &placed.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(placed.width) + static_cast<std::size_t>(x)) * 4];
      // Each pixel's alpha goes to blend_pixel, which skips alpha 0 and drops pixels off the
      // canvas.
      blend_pixel(canvas, left + x, top + y, {pixel[0], pixel[1], pixel[2]}, pixel[3]);
    }
  }
}

Canvas draw_static_face(const TileSpec& tile, Rgb fill, const Image* picture, const BackdropPiece* piece, int width,
                        int height, bool hold_mark) {
  FaceBase base = draw_face_base(fill, piece, width, height);
  const bool labelled = !tile.label.empty();
  if (picture != nullptr) {
    // The box leaves 6 pixels on each side and, with a label, a 14-pixel band below.
    const int box_height = height - picture_margin - (labelled ? label_band : 0);
    // With a label the picture's centre moves up by 10 pixels.
    const int centre_y = labelled ? (height - 20) / 2 : height / 2;
    draw_fitted_picture(base.canvas, *picture, width - picture_margin, box_height, width / 2, centre_y);
  }
  if (labelled) {
    // The outline is drawn when the text sits over a picture, or over a backdrop whose tint is
    // below 100 and so still shows through.
    const bool outline = picture != nullptr || (piece != nullptr && std::min(piece->tint, 100) < 100);
    draw_label(base.canvas, tile.label, base.background, picture != nullptr, outline);
  }
  // The hold_mark option turns the mark off for all tiles; when it is on, the mark shows only
  // where the tile has a hold.
  draw_marks(base.canvas, base.background, hold_mark && has_hold(tile));
  return std::move(base.canvas);
}

Canvas draw_placeholder_face(const TileSpec& tile, Rgb fill, const BackdropPiece* piece, int width, int height,
                             bool hold_mark) {
  FaceBase base = draw_face_base(fill, piece, width, height);
  if (!tile.label.empty()) {
    // A small label of at most 10 characters on row 6.
    const std::string label = fit_label(tile.label, 10);
    draw_text(base.canvas, centred_text_x(width, label, 1), 6, label, 1, placeholder_text);
  }
  // Double-size "--", placed by the height: row 30 on a 64-pixel slot.
  draw_text(base.canvas, centred_text_x(width, "--", 2), 30 + (height - 64) / 2, "--", 2, placeholder_text);
  draw_marks(base.canvas, base.background, hold_mark && has_hold(tile));
  return std::move(base.canvas);
}

bool has_hold(const TileSpec& tile) { return tile.hold.type != ActionType::none; }

// A live tile counts even without a label or an icon.
bool draws_own_face(const TileSpec& tile) { return !tile.label.empty() || !tile.icon.empty() || tile.live; }

Result<FaceSources> read_face_sources(const TileSpec& tile, const std::filesystem::path& profiles_folder) {
  const auto fill = parse_colour(tile.bg);
  if (!fill) return fail(fill.error());
  FaceSources sources{*fill, std::nullopt};
  if (!tile.icon.empty()) {
    const auto path = picture_path(profiles_folder, tile.icon);
    auto loaded = context(load_image(path), "loading icon {}", utf8_of(path));
    if (!loaded) return fail(loaded.error());
    sources.picture = std::move(*loaded);
  }
  return sources;
}

Status check_face(const TileSpec& tile, const std::filesystem::path& profiles_folder) {
  // There is nothing to check for tiles that draw no face of their own, or for live faces, which
  // render_face draws even with a bad colour.
  if (!draws_own_face(tile) || tile.live) return {};
  if (auto sources = read_face_sources(tile, profiles_folder); !sources) return fail(sources.error());
  return {};
}

Result<RawBytes> render_face(const TileSpec& tile, const std::filesystem::path& profiles_folder,
                             const std::optional<BackdropPiece>& piece, int width, int height,
                             const RenderOptions& options) {
  const BackdropPiece* under = piece ? &*piece : nullptr;
  if (tile.live) {
    // The daemon paints over this face at once, so a bad colour is no reason to stop a sync.
    const Rgb fill = parse_colour(tile.bg).value_or(parse_colour(default_tile_bg).value());
    return to_raw(draw_placeholder_face(tile, fill, under, width, height, options.hold_mark), options.lift);
  }
  auto sources = read_face_sources(tile, profiles_folder);
  if (!sources) return fail(sources.error());
  // A non-owning pointer into `sources`, which lives until the face is drawn.
  const auto* picture = sources->picture ? &*sources->picture : nullptr;
  const Canvas face = draw_static_face(tile, sources->fill, picture, under, width, height, options.hold_mark);
  // The lift is applied only at the RAW conversion.
  return to_raw(face, options.lift);
}

}  // namespace korrimand
