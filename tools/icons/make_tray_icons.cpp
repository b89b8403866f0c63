// Draws the Windows program's two icons: the deck as the tray shows it with a deck connected
// (lit tiles) and without one (grey tiles). Each file holds a 16 x 16 and a 32 x 32 image, 32-bit
// with alpha, drawn from fixed numbers so every machine makes the same bytes.
// Usage: korrimand-make-tray-icons CONNECTED.ico DISCONNECTED.ico
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Rgba {
  std::uint8_t r, g, b, a;
};

const Rgba clear{0, 0, 0, 0};
const Rgba case_edge{0x1B, 0x1E, 0x27, 0xFF};
const Rgba panel{0x28, 0x2C, 0x38, 0xFF};
const Rgba lit_tiles[] = {{0x3D, 0xA5, 0xF4, 0xFF}, {0x4C, 0xC9, 0x7A, 0xFF}, {0xF5, 0xA6, 0x23, 0xFF},
                          {0xE8, 0x4A, 0x5F, 0xFF}, {0x9B, 0x6C, 0xF0, 0xFF}, {0xF2, 0xF2, 0xF2, 0xFF}};
const Rgba grey_tile{0x74, 0x74, 0x74, 0xFF};

// The deck from the front: a case with rounded corners, the panel, 3 x 2 tiles and the strip.
std::vector<Rgba> draw(int size, bool connected) {
  std::vector<Rgba> pixels(static_cast<std::size_t>(size * size), clear);
  const int unit = size / 16;  // 1 at 16 pixels, 2 at 32
  const auto put = [&](int x, int y, Rgba colour) { pixels[static_cast<std::size_t>(y * size + x)] = colour; };
  const int top = 2 * unit, bottom = size - 2 * unit;  // a landscape deck leaves air above and below
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool corner = (y == top || y == bottom - 1) && (x == 0 || x == size - 1);
      if (!corner) put(x, y, case_edge);
    }
  }
  for (int y = top + unit; y < bottom - unit; ++y) {
    for (int x = unit; x < size - unit; ++x) put(x, y, panel);
  }
  const int tile = 4 * unit, gap = unit;
  const int left = (size - (3 * tile + 2 * gap)) / 2;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      const Rgba colour = connected ? lit_tiles[row * 3 + column] : grey_tile;
      const int x0 = left + column * (tile + gap), y0 = top + 2 * unit + row * (tile + gap);
      for (int y = y0; y < y0 + tile - (unit == 1 ? 1 : 0); ++y) {
        for (int x = x0; x < x0 + tile; ++x) put(x, y, colour);
      }
    }
  }
  return pixels;
}

void append_u16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void append_u32(std::vector<std::uint8_t>& out, unsigned value) {
  append_u16(out, value & 0xFFFF);
  append_u16(out, value >> 16);
}

// One icon image: a bitmap header, the colour rows bottom first (blue, green, red, alpha) and an
// all-clear AND mask, which 32-bit images leave to their alpha.
std::vector<std::uint8_t> bitmap(int size, const std::vector<Rgba>& pixels) {
  std::vector<std::uint8_t> out;
  append_u32(out, 40);
  append_u32(out, static_cast<unsigned>(size));
  append_u32(out, static_cast<unsigned>(2 * size));
  append_u16(out, 1);
  append_u16(out, 32);
  for (int i = 0; i < 6; ++i) append_u32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Rgba p = pixels[static_cast<std::size_t>(y * size + x)];
      out.insert(out.end(), {p.b, p.g, p.r, p.a});
    }
  }
  const int mask_row = ((size + 31) / 32) * 4;
  out.insert(out.end(), static_cast<std::size_t>(mask_row * size), 0);
  return out;
}

std::vector<std::uint8_t> icon_file(bool connected) {
  const int sizes[] = {16, 32};
  std::vector<std::vector<std::uint8_t>> images;
  for (const int size : sizes) images.push_back(bitmap(size, draw(size, connected)));
  std::vector<std::uint8_t> out;
  append_u16(out, 0);
  append_u16(out, 1);
  append_u16(out, 2);
  unsigned offset = 6 + 16 * 2;
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(sizes[i]));
    out.push_back(static_cast<std::uint8_t>(sizes[i]));
    out.push_back(0);
    out.push_back(0);
    append_u16(out, 1);
    append_u16(out, 32);
    append_u32(out, static_cast<unsigned>(images[i].size()));
    append_u32(out, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

bool write(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korrimand-make-tray-icons CONNECTED.ico DISCONNECTED.ico\n");
    return 2;
  }
  if (!write(argv[1], icon_file(true)) || !write(argv[2], icon_file(false))) {
    std::perror("writing the icons");
    return 1;
  }
  return 0;
}
