#include "render/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace korrimand {
namespace {

constexpr double lobes = 3.0;

double lanczos(double x) {
  x = std::abs(x);
  if (x < 1e-9) return 1.0;
  if (x >= lobes) return 0.0;
  const double pi_x = std::numbers::pi * x;
  return lobes * std::sin(pi_x) * std::sin(pi_x / lobes) / (pi_x * pi_x);
}

// The source pixels and weights that make one target pixel along one axis.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// Target pixel centres map back onto the source; when reducing, the filter stretches by the reduction
// so it still covers three lobes of the target grid. Taps past an edge fold onto the border pixel.
// Only the targets [first, first + count) are made: a window of a huge resize costs the window.
std::vector<Taps> make_taps(int source_size, int target_size, int first, int count) {
  const double scale = static_cast<double>(target_size) / source_size;
  const double stretch = std::max(1.0, 1.0 / scale);
  const double reach = lobes * stretch;
  std::vector<Taps> all(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    const double centre = (first + index + 0.5) / scale;
    const int left = static_cast<int>(std::floor(centre - reach));
    const int right = static_cast<int>(std::ceil(centre + reach));
    Taps& taps = all[static_cast<std::size_t>(index)];
    taps.first = std::clamp(left, 0, source_size - 1);
    const int last = std::clamp(right, 0, source_size - 1);
    taps.weights.assign(static_cast<std::size_t>(last - taps.first + 1), 0.0F);
    double total = 0.0;
    for (int source = left; source <= right; ++source) {
      const double weight = lanczos((source + 0.5 - centre) / stretch);
      const int folded = std::clamp(source, 0, source_size - 1);
      taps.weights[static_cast<std::size_t>(folded - taps.first)] += static_cast<float>(weight);
      total += weight;
    }
    if (total != 0.0) {
      for (auto& weight : taps.weights) weight = static_cast<float>(weight / total);
    }
  }
  return all;
}

struct RowSpan {
  int first = 0;
  int count = 0;
};

// The source rows that the window's row taps read.
RowSpan rows_read(const std::vector<Taps>& rows) {
  int first = rows.front().first;
  int last = first;
  for (const Taps& taps : rows) {
    first = std::min(first, taps.first);
    last = std::max(last, taps.first + static_cast<int>(taps.weights.size()) - 1);
  }
  return {first, last - first + 1};
}

// Filters interleaved float rows of `Channels` channels, rows first, then columns, for the window of
// the whole resize. `load_row(y, line)` fills one source row. Each output sums its taps in order, so
// a window holds exactly the pixels of the whole resize.
template <std::size_t Channels, typename LoadRow>
std::vector<float> filter(LoadRow load_row, int width, int height, int target_width, int target_height,
                          const ResizeWindow& window) {
  const auto columns = make_taps(width, target_width, window.x, window.width);
  const auto rows = make_taps(height, target_height, window.y, window.height);
  const RowSpan read = rows_read(rows);
  constexpr std::size_t ch = Channels;
  const auto row_floats = static_cast<std::size_t>(window.width) * ch;
  // Kept between calls: the daemon reduces its dial every second, and a fresh buffer of this size
  // each time costs more in page faults than the filtering itself.
  thread_local std::vector<float> line;
  thread_local std::vector<float> across;
  line.assign(static_cast<std::size_t>(width) * ch, 0.0F);
  across.assign(row_floats * static_cast<std::size_t>(read.count), 0.0F);
  for (int y = 0; y < read.count; ++y) {
    load_row(read.first + y, line.data());
    float* out = across.data() + static_cast<std::size_t>(y) * row_floats;
    for (int x = 0; x < window.width; ++x) {
      const Taps& taps = columns[static_cast<std::size_t>(x)];
      std::array<float, ch> sum{};
      const float* pixel = line.data() + static_cast<std::size_t>(taps.first) * ch;
      for (const float weight : taps.weights) {
        for (std::size_t c = 0; c < ch; ++c) sum[c] += weight * pixel[c];
        pixel += ch;
      }
      std::copy(sum.begin(), sum.end(), out + static_cast<std::size_t>(x) * ch);
    }
  }
  std::vector<float> result(row_floats * static_cast<std::size_t>(window.height), 0.0F);
  for (int y = 0; y < window.height; ++y) {
    const Taps& taps = rows[static_cast<std::size_t>(y)];
    float* out = result.data() + static_cast<std::size_t>(y) * row_floats;
    for (std::size_t i = 0; i < taps.weights.size(); ++i) {
      const auto source_row = static_cast<std::size_t>(taps.first - read.first) + i;
      const float* in = across.data() + source_row * row_floats;
      const float weight = taps.weights[i];
      for (std::size_t at = 0; at < row_floats; ++at) out[at] += weight * in[at];
    }
  }
  constexpr std::size_t kept_floats = 64 * 1024;  // a backdrop's buffer is not held for the process's life
  if (across.capacity() > kept_floats) std::vector<float>().swap(across);
  return result;
}

std::uint8_t to_byte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

bool empty_size(int width, int height) { return width <= 0 || height <= 0; }

}  // namespace

Image resize_nearest(const Image& image, int width, int height) {
  Image out{std::max(width, 0), std::max(height, 0), {}};
  out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
  if (empty_size(image.width, image.height)) return out;
  for (int y = 0; y < out.height; ++y) {
    const auto source_y = static_cast<std::size_t>((2 * static_cast<std::int64_t>(y) + 1) * image.height / (2 * out.height));
    for (int x = 0; x < out.width; ++x) {
      const auto source_x = static_cast<std::size_t>((2 * static_cast<std::int64_t>(x) + 1) * image.width / (2 * out.width));
      const auto from = (source_y * static_cast<std::size_t>(image.width) + source_x) * 4;
      const auto to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)) * 4;
      std::copy_n(image.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4, out.rgba.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return out;
}

Image resize_lanczos_window(const Image& image, int width, int height, const ResizeWindow& window) {
  if (empty_size(image.width, image.height) || empty_size(width, height) || empty_size(window.width, window.height)) {
    return resize_nearest(image, window.width, window.height);
  }
  // Rows are premultiplied as they are read, so transparent pixels lend no colour.
  const auto load_row = [&](int y, float* line) {
    const std::uint8_t* in = image.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4;
    for (std::size_t at = 0; at < static_cast<std::size_t>(image.width) * 4; at += 4) {
      const float alpha = in[at + 3] / 255.0F;
      for (std::size_t c = 0; c < 3; ++c) line[at + c] = in[at + c] * alpha;
      line[at + 3] = in[at + 3];
    }
  };
  const auto filtered = filter<4>(load_row, image.width, image.height, width, height, window);
  Image out{window.width, window.height, std::vector<std::uint8_t>(filtered.size())};
  for (std::size_t at = 0; at + 3 < filtered.size(); at += 4) {
    const std::uint8_t alpha = to_byte(filtered[at + 3]);
    out.rgba[at + 3] = alpha;
    if (alpha == 0) continue;
    const float unscale = 255.0F / filtered[at + 3];
    for (std::size_t c = 0; c < 3; ++c) out.rgba[at + c] = to_byte(filtered[at + c] * unscale);
  }
  return out;
}

Image resize_lanczos(const Image& image, int width, int height) {
  return resize_lanczos_window(image, width, height, ResizeWindow{0, 0, std::max(width, 0), std::max(height, 0)});
}

Canvas resize_lanczos(const Canvas& canvas, int width, int height) {
  if (empty_size(canvas.width, canvas.height) || empty_size(width, height)) return make_canvas(width, height);
  const auto load_row = [&](int y, float* line) {
    const auto row_bytes = static_cast<std::size_t>(canvas.width) * 3;
    const auto* in = canvas.pixels.data() + static_cast<std::size_t>(y) * row_bytes;
    std::copy(in, in + row_bytes, line);
  };
  const auto filtered = filter<3>(load_row, canvas.width, canvas.height, width, height, ResizeWindow{0, 0, width, height});
  Canvas out = make_canvas(width, height);
  std::transform(filtered.begin(), filtered.end(), out.pixels.begin(), to_byte);
  return out;
}

}  // namespace korrimand
