// Draws the sample backdrop that first run leaves in the profiles folder: a dusk gradient with two
// soft ribbons of light and a scatter of blurred discs. Everything is computed from fixed numbers, so
// the picture is the same on every machine. Usage: korrimand-make-backdrop OUT.png
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

constexpr int width = 320;
constexpr int height = 240;

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

double smooth(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Light added on top of what is there, so overlapping shapes glow rather than cover each other.
Rgb add_light(Rgb base, Rgb light, double amount) {
  return {base.r + light.r * amount, base.g + light.g * amount, base.b + light.b * amount};
}

Rgb sky(double x, double y) {
  const Rgb top{0.07, 0.06, 0.20};
  const Rgb middle{0.20, 0.12, 0.36};
  const Rgb bottom{0.05, 0.27, 0.34};
  const double v = y / (height - 1);
  Rgb colour = v < 0.55 ? mix(top, middle, smooth(0.0, 0.55, v)) : mix(middle, bottom, smooth(0.55, 1.0, v));
  // A faint warm glow low on the right, like a light below the horizon.
  const double dx = (x - 250) / 180.0;
  const double dy = (y - 250) / 120.0;
  return add_light(colour, {0.55, 0.22, 0.30}, 0.35 * std::exp(-(dx * dx + dy * dy)));
}

// A ribbon is a sine wave with a soft vertical falloff around it.
struct Ribbon {
  double base_y, amplitude, wavelength, phase, thickness;
  Rgb colour;
  double strength;
};

constexpr std::array<Ribbon, 3> ribbons{{
    {92, 22, 260, 0.6, 16, {0.20, 0.85, 0.75}, 0.55},
    {118, 16, 190, 2.1, 10, {0.45, 0.55, 1.00}, 0.40},
    {150, 12, 340, 4.0, 22, {0.85, 0.35, 0.75}, 0.25},
}};

Rgb with_ribbons(Rgb colour, double x, double y) {
  for (const Ribbon& ribbon : ribbons) {
    const double centre = ribbon.base_y + ribbon.amplitude * std::sin(2 * std::numbers::pi * x / ribbon.wavelength + ribbon.phase);
    const double d = (y - centre) / ribbon.thickness;
    // Brighter towards the middle of the picture, fading at both edges.
    const double across = 0.55 + 0.45 * std::sin(std::numbers::pi * x / width);
    colour = add_light(colour, ribbon.colour, ribbon.strength * across * std::exp(-d * d));
  }
  return colour;
}

struct Disc {
  double x, y, radius;
  Rgb colour;
  double strength;
};

// Discs from a fixed linear congruential sequence: same seed, same picture.
std::vector<Disc> make_discs() {
  std::uint32_t state = 20240611u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  };
  const std::array<Rgb, 4> palette{{{0.95, 0.75, 0.45}, {0.45, 0.85, 0.95}, {0.95, 0.50, 0.70}, {0.70, 0.65, 1.00}}};
  std::vector<Disc> discs;
  for (int i = 0; i < 26; ++i) {
    Disc disc;
    disc.x = next() * width;
    disc.y = 20 + next() * (height - 40);
    disc.radius = 4 + next() * next() * 26;
    disc.colour = palette[static_cast<std::size_t>(next() * palette.size()) % palette.size()];
    disc.strength = 0.10 + next() * 0.22;
    discs.push_back(disc);
  }
  return discs;
}

Rgb with_discs(Rgb colour, double x, double y, const std::vector<Disc>& discs) {
  for (const Disc& disc : discs) {
    const double d = std::hypot(x - disc.x, y - disc.y) / disc.radius;
    // Flat inside with a brighter rim and a soft edge, as out-of-focus lights look.
    const double body = 1.0 - smooth(0.85, 1.05, d);
    const double rim = std::exp(-std::pow((d - 0.9) / 0.08, 2)) * 0.6;
    colour = add_light(colour, disc.colour, disc.strength * (body + rim));
  }
  return colour;
}

std::uint8_t to_byte(double channel) {
  // A gentle tone curve keeps the highlights from clipping flat.
  const double mapped = 1.0 - std::exp(-1.6 * std::max(channel, 0.0));
  return static_cast<std::uint8_t>(std::lround(std::clamp(mapped / (1.0 - std::exp(-1.6)), 0.0, 1.0) * 255));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  const auto discs = make_discs();
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      Rgb colour = with_discs(with_ribbons(sky(px, py), px, py), px, py, discs);
      pixels.push_back(to_byte(colour.r));
      pixels.push_back(to_byte(colour.g));
      pixels.push_back(to_byte(colour.b));
    }
  }
  if (!stbi_write_png(argv[1], width, height, 3, pixels.data(), width * 3)) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
