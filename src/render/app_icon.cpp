/*
 * Builds the strip's application picture and accent colour for a program, and caches both by
 * identity. make_app_icon_entry posterises the icon, draws it over the backdrop and derives the
 * accent from the posterised pixels by hue buckets. With no icon it draws a letter square and has
 * no accent. app_icon and app_accent look an entry up first and call the maker only on a miss,
 * filling both caches. Each cache is emptied whole once it grows past its limit.
 */
#include "render/app_icon.h"

#include <algorithm>

#include "render/face.h"
#include "render/font.h"
#include "render/live_colours.h"

namespace korrimand {
namespace {

constexpr int hue_buckets = 12;
constexpr int least_alpha = 128;
constexpr int least_saturation = 60;
constexpr int bucket_share = 35;
constexpr int letter_scale = 3;
constexpr int letter_top = 5;

Rgb colour_at(const Image& icon, std::size_t pixel) {
  return {icon.rgba[pixel * 4], icon.rgba[pixel * 4 + 1], icon.rgba[pixel * 4 + 2]};
}

int max_channel(Rgb c) { return std::max({c.red, c.green, c.blue}); }
int min_channel(Rgb c) { return std::min({c.red, c.green, c.blue}); }

struct Bucket {
  long long weight = 0;
  std::array<long long, 3> sums{};
};

template <typename Map, typename Value>
void put_capped(Map& cache, const std::string& identity, Value value) {
  // The cache is cleared once it holds more than the limit, so with a limit of 31 it never holds
  // more than 32 entries.
  if (cache.size() > app_icon_cache_limit) cache.clear();
  cache.insert_or_assign(identity, std::move(value));
}

}  // namespace

std::uint8_t posterise_channel(std::uint8_t value) {
  // Rounds to the nearest quarter of 255: 100 gives level 2 and so 127, while 200 gives level 3
  // and so 191.
  const int level = (4 * value + 127) / 255;
  return static_cast<std::uint8_t>(level * 255 / 4);
}

Image posterise(const Image& icon) {
  Image posterised = icon;
  for (std::size_t at = 0; at < posterised.rgba.size(); ++at) {
    // Every fourth byte is alpha and is left as it is.
    if (at % 4 != 3) posterised.rgba[at] = posterise_channel(posterised.rgba[at]);
  }
  return posterised;
}

int hue_bucket(Rgb c) {
  // The hue in degrees times (max - min), kept whole so that a hue on a bucket's edge is exact.
  const int high = max_channel(c);
  const int spread = high - min_channel(c);
  int scaled_hue = 0;
  if (high == c.red) {
    scaled_hue = 60 * (c.green - c.blue);
    // Red-dominant hues below 0 wrap by a full turn. For example, (255, 0, 10) gives -600 + 91,800
    // = 91,200, which falls in bucket 11.
    if (scaled_hue < 0) scaled_hue += 360 * spread;
  } else if (high == c.green) {
    scaled_hue = 60 * (c.blue - c.red) + 120 * spread;
  } else {
    scaled_hue = 60 * (c.red - c.green) + 240 * spread;
  }
  // Dividing by 30 x spread gives the bucket without fractions. Yellow (255, 255, 0) gives 15,300
  // / 7,650, which is bucket 2. The cap keeps the index at most 11. A spread of 0 would divide by
  // zero, but icon_accent's saturation test rules that out.
  return std::min(scaled_hue / (30 * spread), hue_buckets - 1);
}

std::optional<Rgb> icon_accent(const Image& icon) {
  std::array<Bucket, hue_buckets> buckets{};
  const auto pixels = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
  // The second bound stops at the end of the pixel data, even when width times height claims more
  // pixels.
  for (std::size_t pixel = 0; pixel < pixels && pixel * 4 + 3 < icon.rgba.size(); ++pixel) {
    if (icon.rgba[pixel * 4 + 3] < least_alpha) continue;
    const Rgb c = colour_at(icon, pixel);
    const int high = max_channel(c);
    const int spread = high - min_channel(c);
    // Saturation here is the spread scaled to 255 over the brightest channel. Black and greys fail
    // it, which also keeps spread above 0 for hue_bucket.
    if (high == 0 || spread * 255 / high < least_saturation) continue;
    Bucket& bucket = buckets[static_cast<std::size_t>(hue_bucket(c))];
    bucket.weight += spread;
    bucket.sums[0] += static_cast<long long>(spread) * c.red;
    bucket.sums[1] += static_cast<long long>(spread) * c.green;
    bucket.sums[2] += static_cast<long long>(spread) * c.blue;
  }
  const Bucket* best = &buckets[0];
  for (const Bucket& bucket : buckets) {
    // The >= test lets the later bucket win a tie. If no bucket has any weight, the loop ends on
    // the last one, whose weight is then 0.
    if (bucket.weight >= best->weight) best = &bucket;
  }
  if (best->weight == 0) return std::nullopt;
  const auto average = [&](int channel) {
    // Each weighted sum divided by the total weight gives that channel's average, leaning towards
    // the more saturated pixels.
    return static_cast<std::uint8_t>(best->sums[static_cast<std::size_t>(channel)] / best->weight);
  };
  return blend_towards(live_colour::slate, Rgb{average(0), average(1), average(2)}, bucket_share);
}

Canvas draw_app_icon(const Canvas& under, const Image& icon) {
  Canvas canvas = under;
  draw_fitted_picture(canvas, icon, app_icon_size, app_icon_size, app_icon_size / 2, app_icon_size / 2);
  return canvas;
}

Canvas draw_letter_square(std::string_view process) {
  Canvas canvas = make_canvas(app_icon_size, app_icon_size, letter_square_fill);
  const auto letter = std::ranges::find_if(process, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  // A name without any ASCII letter or digit gets the bare square.
  if (letter == process.end()) return canvas;
  // Only a to z is upper-cased; digits and capitals pass unchanged.
  const char upper = *letter >= 'a' && *letter <= 'z' ? static_cast<char>(*letter - 'a' + 'A') : *letter;
  const std::string text(1, upper);
  draw_text(canvas, centred_text_x(app_icon_size, text, letter_scale), letter_top, text, letter_scale,
            letter_square_ink);
  return canvas;
}

AppIconEntry make_app_icon_entry(const std::optional<Image>& icon, std::string_view process, const Canvas& under,
                                 int lift) {
  if (!icon) return {to_raw(draw_letter_square(process), lift), std::nullopt};
  const Image posterised = posterise(*icon);
  // The accent comes from the posterised pixels, so it follows the five-level colours that are
  // drawn.
  return {to_raw(draw_app_icon(under, posterised), lift), icon_accent(posterised)};
}

const AppIconEntry& app_icon(AppIconCaches& caches, const std::string& identity, const AppIconMaker& make) {
  if (const auto found = caches.pictures.find(identity); found != caches.pictures.end()) return found->second;
  auto entry = make();
  // The accent is stored before the entry is moved into the picture cache.
  put_capped(caches.accents, identity, entry.accent);
  put_capped(caches.pictures, identity, std::move(entry));
  // The returned reference stays good until a later insertion clears the picture cache.
  return caches.pictures.at(identity);
}

std::optional<Rgb> app_accent(AppIconCaches& caches, const std::string& identity, const AppIconMaker& make) {
  // An absent accent is cached too, so a grey icon's maker is not run again while the accent cache
  // still holds it.
  if (const auto found = caches.accents.find(identity); found != caches.accents.end()) return found->second;
  return app_icon(caches, identity, make).accent;
}

}  // namespace korrimand
