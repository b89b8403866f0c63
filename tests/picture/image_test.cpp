/*
 * Tests decoding of PNG, BMP, GIF, JPEG and icon files into RGBA `Image`s, and also covers the
 * extension check, trimming and the error wording for bad input. Test inputs are either encoded
 * here (PNG through `encode_png`, JPEG through stb_image_write) or built field by field with the
 * `test::make_*` builders, so a single header byte can be changed and the resulting message
 * checked. Most tests send bytes through `decode_image`, which picks the format from the content;
 * `decode_ico` is called directly where the test is specifically about icons.
 */
#include "picture/image.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "picture/ico.h"
#include "picture/test_pictures.h"
#include "render/canvas.h"
#include "support/built_paths.h"
#include "support/os_words.h"

namespace korrimand {
namespace {

using test::DibSpec;
using test::IcoImage;
using test::make_bmp;
using test::make_dib;
using test::make_gif;
using test::make_ico;

Image from_rgba(int width, int height, std::vector<std::uint8_t> rgba) { return Image{width, height, std::move(rgba)}; }

// A 3 x 2 picture drawn from a 4-colour palette, with its top-right and bottom-left pixels masked out.
const std::vector<std::uint32_t> palette4 = {0x000000, 0xFF0000, 0x00FF80, 0x2040FF};
// Row 0 is red, green and blue, and row 1 is blue, black and red, so a decoder that flips rows or
// mixes up palette entries gives a different image.
const std::vector<std::uint8_t> indices = {1, 2, 3, 3, 0, 1};
const std::vector<bool> mask = {false, false, true, true, false, false};

// Expands `indices` through `palette4` into RGBA bytes. For example, index 2 is 0x00FF80, which
// becomes 0, 255, 128. With `masked`, positions 2 and 3 keep their colour but get alpha 0, which
// is what an icon decoder is expected to produce for AND-mask pixels.
Image palette_picture(bool masked) {
  Image image{3, 2, {}};
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const auto colour = palette4[indices[i]];
    image.rgba.push_back(static_cast<std::uint8_t>(colour >> 16));
    image.rgba.push_back(static_cast<std::uint8_t>(colour >> 8));
    image.rgba.push_back(static_cast<std::uint8_t>(colour));
    image.rgba.push_back(masked && mask[i] ? 0 : 255);
  }
  return image;
}

std::string png_of(const Image& image) { return encode_png(image).value(); }

// stb writes the JPEG through the callback, which appends each chunk to `out`. The canvas pixels
// are read as 3 bytes per pixel at quality 95. JPEG is lossy, so callers compare against a
// tolerance.
std::string jpeg_of(const Canvas& canvas) {
  std::string out;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
      &out, canvas.width, canvas.height, 3, canvas.pixels.data(), 95);
  return out;
}

// Builds a 3 x 2 icon bitmap of the same picture at any depth. Depths up to 8 bits use palette
// indices, deeper ones store the colours directly, and every depth gets the same AND mask unless
// `with_mask` is false.
std::string icon_bitmap(int bits, bool with_mask = true) {
  DibSpec spec{3, 2, bits, {}, indices, {}, mask, with_mask};
  if (bits <= 8) {
    spec.palette = palette4;
  } else {
    spec.image = palette_picture(false);
  }
  return make_dib(spec);
}

// The match is case-insensitive and uses only the last extension, so "h.tar.png" passes and
// "a.png.json" fails. A bare "png", a trailing dot and the empty name are all rejected.
TEST(Image, PictureExtensionsAreTheDecodersInAnyCase) {
  for (const std::string_view name : {"a.png", "b/c.JPG", "d.jpeg", "e.Gif", "f.bmp", "g.ico", "h.tar.png"}) {
    EXPECT_TRUE(has_picture_extension(name)) << name;
  }
  for (const std::string_view name : {"work.json", "library.json", "deck-usage.txt", "png", "logo", "a.png.json",
                                      "a.svg", "a.", ""}) {
    EXPECT_FALSE(has_picture_extension(name)) << name;
  }
}

TEST(Image, PngRoundTrip) {
  const Image picture = test::gradient_image(7, 5, true);
  const auto decoded = decode_image(png_of(picture));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().render();
  EXPECT_EQ(*decoded, picture);
  // The second round trip goes through a `Canvas` and the `encode_png` overload that takes one, so
  // it checks the opaque path against `canvas_to_image`.
  const Canvas canvas = image_to_canvas(picture);
  const auto opaque = decode_image(encode_png(canvas).value());
  ASSERT_TRUE(opaque.has_value());
  EXPECT_EQ(*opaque, canvas_to_image(canvas));
}

TEST(Image, DecodesBmpGifAndJpeg) {
  const Image opaque = palette_picture(false);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"bmp 24", make_bmp({3, 2, 24, opaque, {}, {}, {}, false})},
      {"bmp 8", make_bmp({3, 2, 8, {}, indices, palette4, {}, false})},
      {"gif", make_gif(3, 2, palette4, indices)},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_image(c.bytes);
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error().render();
    EXPECT_EQ(*decoded, opaque) << c.name;
  }
  // A flat 16 x 8 colour keeps JPEG error small. Red and green are allowed to differ by up to 6,
  // and alpha must come back as exactly 255.
  const auto jpeg = decode_image(jpeg_of(make_canvas(16, 8, {200, 40, 40})));
  ASSERT_TRUE(jpeg.has_value());
  ASSERT_EQ(jpeg->width, 16);
  ASSERT_EQ(jpeg->height, 8);
  for (std::size_t at = 0; at < jpeg->rgba.size(); at += 4) {
    EXPECT_NEAR(jpeg->rgba[at], 200, 6);
    EXPECT_NEAR(jpeg->rgba[at + 1], 40, 6);
    EXPECT_EQ(jpeg->rgba[at + 3], 255);
  }
}

TEST(Ico, BitmapsOfEveryDepthWithTheirMask) {
  for (const int bits : {1, 4, 8, 24, 32}) {
    Image expected = palette_picture(true);
    if (bits == 1) {  // two colours: indices 2 and 3 fall back to black past the palette
      DibSpec spec{3, 2, 1, {}, {1, 0, 1, 1, 0, 0}, {0x000000, 0xFF0000}, mask};
      // Masked pixels keep their colour (red at positions 2 and 3) and only lose alpha, so the
      // mask changes only the fourth byte of each pixel.
      expected = from_rgba(3, 2, {255, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 0,  //
                                  255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255});
      const auto decoded = decode_ico(make_ico({{3, 2, 1, make_dib(spec)}}));
      ASSERT_TRUE(decoded.has_value()) << decoded.error().render();
      EXPECT_EQ(*decoded, expected);
      continue;
    }
    if (bits == 32) expected = palette_picture(false);  // its own alpha (all 255) wins over the mask
    // The icon is given to `decode_image`, so this also checks that icon data is recognised from
    // the bytes alone.
    const auto decoded = decode_image(make_ico({{3, 2, bits, icon_bitmap(bits)}}));
    ASSERT_TRUE(decoded.has_value()) << bits << ": " << decoded.error().render();
    EXPECT_EQ(*decoded, expected) << bits << " bits";
  }
}

TEST(Ico, ThirtyTwoBitAlphaWinsOverTheMaskUnlessItIsAllZero) {
  DibSpec spec{3, 2, 32, test::gradient_image(3, 2, true), {}, {}, mask};
  // Only the first pixel becomes fully transparent. The alpha channel is not all zero, so the
  // decoder must keep it exactly, including that 0.
  spec.image.rgba[3] = 0;
  auto decoded = decode_ico(make_ico({{3, 2, 32, make_dib(spec)}}));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, spec.image);

  // Once every alpha byte is 0, the decoder takes transparency from the AND mask instead. Masked
  // pixels get 0 and the others 255.
  for (std::size_t at = 3; at < spec.image.rgba.size(); at += 4) spec.image.rgba[at] = 0;
  decoded = decode_ico(make_ico({{3, 2, 32, make_dib(spec)}}));
  ASSERT_TRUE(decoded.has_value());
  for (std::size_t i = 0; i < mask.size(); ++i) EXPECT_EQ(decoded->rgba[i * 4 + 3], mask[i] ? 0 : 255) << i;

  // A 24-bit bitmap whose data ends after the colour rows, with no mask, decodes as fully opaque.
  decoded = decode_ico(make_ico({{3, 2, 24, icon_bitmap(24, false)}}));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, palette_picture(false));
}

TEST(Ico, TakesTheLargestImage) {
  const Image small = test::gradient_image(16, 16, true);
  const Image large = test::gradient_image(48, 48, true);
  const Image huge = test::gradient_image(256, 256, true);
  const auto dib = [](const Image& image) { return make_dib({image.width, image.height, 32, image, {}, {}, {}}); };
  struct Case {
    std::vector<IcoImage> entries;
    Image expected;
  };
  // The choice is made from the directory's claimed size and bit count, not from the data. In the
  // last case the PNG really is 48 x 48 but is listed as 16 x 16 at 8 bits, so the 32-bit 16 x 16
  // bitmap wins.
  const Case cases[] = {
      {{{16, 16, 32, dib(small)}, {48, 48, 32, png_of(large)}}, large},
      {{{48, 48, 32, png_of(large)}, {16, 16, 32, dib(small)}}, large},
      {{{48, 48, 32, dib(large)}, {0, 0, 32, png_of(huge)}}, huge},  // 0 in the directory is 256
      {{{16, 16, 8, png_of(large)}, {16, 16, 32, dib(small)}}, small},  // same size: more bits wins
  };
  for (const auto& c : cases) {
    const auto decoded = decode_image(make_ico(c.entries));
    ASSERT_TRUE(decoded.has_value()) << decoded.error().render();
    EXPECT_EQ(*decoded, c.expected);
  }
}

TEST(Ico, DamagedFilesSayWhatIsWrong) {
  const std::string good = make_ico({{3, 2, 8, icon_bitmap(8)}});
  // Overwrites bytes of the valid icon in place. The directory entry starts at 6, with its data
  // size at 14 and its offset at 18, and the bitmap header starts at 22.
  const auto with = [&](std::size_t at, std::string_view bytes) {
    std::string damaged = good;
    damaged.replace(at, bytes.size(), bytes);
    return damaged;
  };
  struct Case {
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {std::string("\0\0\1\0", 4), "icon file is truncated"},
      {std::string("\0\0\1\0\0\0", 6), "icon file holds no images"},
      {std::string("\0\0\1\0\2\0", 6) + good.substr(6), "icon file is truncated"},
      {with(18, std::string("\xFF\xFF\0\0", 4)), "icon file is truncated"},             // data offset past the end
      {with(14, std::string("\xFF\xFF\xFF\xFF", 4)), "icon file is truncated"},         // data size past the end
      {with(18, std::string("\0\0\0\0", 4)), "icon image has a damaged header"},        // points at the file itself
      {with(22 + 14, std::string("\7\0", 2)), "icon image has 7 bits per pixel, which is not supported"},
      {with(22 + 16, std::string("\1\0\0\0", 4)), "icon image is compressed (method 1), which is not supported"},
      {with(22 + 4, std::string("\0\0\0\0", 4)), "icon image size 0x2 is not valid"},
      {with(22 + 8, std::string("\1\0\0\0", 4)), "icon image size 3x0 is not valid"},
      {with(22 + 32, std::string("\0\2\0\0", 4)), "icon image has a damaged palette"},
      {with(22 + 8, std::string("\0\1\0\0", 4)), "icon file is truncated"},  // 128 rows claimed
      {with(22, std::string("\x10\0\0\0", 4)), "icon image has a damaged header"},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_image(c.bytes);
    ASSERT_FALSE(decoded.has_value()) << c.message;
    EXPECT_EQ(decoded.error().render(), c.message);
  }
}

// A 1-bit bitmap stores eight pixels a byte, so a 9 MB icon can claim 72 million pixels: the same
// bound as every other picture applies before they are made.
TEST(Ico, ABitmapOfTooManyPixelsIsRefusedBeforeDecoding) {
  // The 1-bit bitmap gets width 65536 and stored height 2200, which is 1100 rows once halved. It
  // is padded to 40 header bytes, plus 8 palette bytes, plus 8192 bytes per row for 1100 rows, so
  // the colour rows are really present and only the pixel bound can refuse it.
  std::string dib = make_dib({3, 2, 1, {}, {0, 0, 0, 0, 0, 0}, {0x000000, 0xFFFFFF}, {}});
  std::string size;
  test::put_u32(size, 65536);
  test::put_u32(size, 1100 * 2);
  dib.replace(4, 8, size);
  dib.resize(40 + 8 + std::size_t{65536 / 8} * 1100, '\0');
  // A directory size of 0 stands for 256, so the directory claims nothing about the real size.
  const auto decoded = decode_image(make_ico({{0, 0, 1, dib}}));
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().render(), "picture of 65536x1100 pixels is too large");
}

// Every prefix and every single-byte corruption of valid files decodes or fails; none may crash or
// read outside the bytes (the sanitizer build watches that). Bitmap files only get cut short: a
// corrupt size field there decodes, slowly, into a picture of millions of black pixels.
TEST(Image, TruncatedAndCorruptFilesNeverCrash) {
  const Image picture = test::gradient_image(5, 4, true);
  struct Case {
    std::string bytes;
    bool corrupt;
  };
  const Case files[] = {
      {png_of(picture), true},
      {make_ico({{3, 2, 8, icon_bitmap(8)}}), true},
      {make_ico({{3, 2, 4, icon_bitmap(4)}, {5, 4, 32, png_of(picture)}}), true},
      {make_ico({{5, 4, 32, make_dib({5, 4, 32, picture, {}, {}, {}})}}), true},
      {make_gif(3, 2, palette4, indices), true},
      {make_bmp({3, 2, 24, palette_picture(false), {}, {}, {}, false}), false},
  };
  const auto check = [](const std::string& bytes) {
    const auto decoded = decode_image(bytes);
    if (!decoded) {
      EXPECT_FALSE(decoded.error().render().empty());
      return;
    }
    EXPECT_GT(decoded->width, 0);
    EXPECT_GT(decoded->height, 0);
    EXPECT_EQ(decoded->rgba.size(), static_cast<std::size_t>(decoded->width) * decoded->height * 4);
  };
  for (const auto& file : files) {
    // Every length from 0 up to one byte short of the whole file is tried.
    for (std::size_t length = 0; length < file.bytes.size(); ++length) check(file.bytes.substr(0, length));
    if (!file.corrupt) continue;
    for (std::size_t at = 0; at < file.bytes.size(); ++at) {
      for (const int value : {0x00, 0xFF, 0x80, 0x7F}) {
        std::string damaged = file.bytes;
        // If the byte already has the chosen value, it is flipped to value ^ 1 instead (0x80
        // becomes 0x81), so every variant really differs from the original.
        damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) == value ? value ^ 1 : value);
        check(damaged);
      }
    }
  }
}

TEST(Image, ReasonsForFilesThatAreNoPicture) {
  const std::string bmp = make_bmp({3, 2, 24, palette_picture(false), {}, {}, {}, false});
  // In a BMP, the 14-byte file header and the 4-byte header-size field come before the width,
  // which puts the width at 18 and the height at 22. `replace` returns the changed string, which
  // is then copied out.
  const auto with_size = [&](std::uint32_t width, std::uint32_t height) {
    std::string damaged = bmp;
    std::string size;
    test::put_u32(size, width);
    test::put_u32(size, height);
    return damaged.replace(18, 8, size);
  };
  struct Case {
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"hello, world", "unknown image type"},
      {"", "unknown image type"},
      {png_of(test::gradient_image(5, 4)).substr(0, 30), "picture is damaged or cut short"},
      {png_of(test::gradient_image(5, 4)).replace(33, 1, "\x7F"), "picture is damaged or cut short"},  // IDAT length
      {with_size(0, 2), "picture has no pixels"},
      {with_size(10000, 10000), "picture of 10000x10000 pixels is too large"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_image(c.bytes).error().render(), c.message);
  const auto missing = load_image(std::filesystem::path(test::built::test_data) / "render" / "no-such-picture.png");
  ASSERT_FALSE(missing.has_value());
  // The expected text comes from a helper, because the wording for a missing file differs by
  // platform.
  EXPECT_EQ(missing.error().render(), test::missing_file_words());
}

TEST(Image, TrimCutsToTheNonTransparentBox) {
  Image picture{6, 5, std::vector<std::uint8_t>(6 * 5 * 4, 0)};
  const auto opaque = [&](int x, int y, int red) {
    auto* pixel = &picture.rgba[static_cast<std::size_t>(y * 6 + x) * 4];
    pixel[0] = static_cast<std::uint8_t>(red);
    // An alpha of 1 already counts as visible, so any non-zero alpha keeps a pixel inside the box.
    pixel[3] = 1;
  };
  EXPECT_EQ(trim_transparent(picture), picture);  // nothing visible: used whole
  opaque(1, 2, 10);
  opaque(3, 3, 20);
  // The visible pixels are (1,2) and (3,3), which span columns 1 to 3 and rows 2 to 3, giving a 3
  // x 2 picture. Pixel (3,3) ends up at (2,1), which is byte (1*3+2)*4.
  const Image trimmed = trim_transparent(picture);
  ASSERT_EQ(trimmed.width, 3);
  ASSERT_EQ(trimmed.height, 2);
  EXPECT_EQ(trimmed.rgba[0], 10);
  EXPECT_EQ(trimmed.rgba[(1 * 3 + 2) * 4], 20);
  const Image full = test::gradient_image(4, 4);
  EXPECT_EQ(trim_transparent(full), full);
}

}  // namespace
}  // namespace korrimand
