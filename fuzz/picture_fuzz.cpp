// Picture files (PNG, JPEG, GIF, BMP, ICO) as the program draws them: decoded by `decode_image`, the
// decoder behind every picture it loads, then fitted onto a tile face and made into the strip's
// application icon, as the renderer does with what it loaded. The backdrop has a target of its own
// (backdrop_fuzz.cpp): drawing the whole screen for every input made this one fifteen times slower.

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "picture/image.h"
#include "render/app_icon.h"
#include "render/face.h"

namespace korrimand::fuzz {
namespace {

constexpr std::size_t drawn_pixels_at_most = std::size_t{1} << 16;  // 256 x 256

}  // namespace

KORRIMAND_FUZZ_TARGET(picture) {
  auto picture = decode_image(as_text(std::span<const std::uint8_t>(data, size)));
  if (!picture) return 0;
  check(picture->width > 0 && picture->height > 0 &&
            static_cast<long long>(picture->width) * picture->height <= max_picture_pixels &&
            picture->rgba.size() == static_cast<std::size_t>(picture->width) * picture->height * 4,
        "a decoded picture has a size within the bound and four bytes a pixel");

  // Drawing is linear in the picture's pixels, and here (sanitizers, coverage callbacks in the filter's
  // loops) a picture of 25 million pixels took 98 s: the fuzzer would spend its time on a few large
  // pictures. Larger ones are decoded, not drawn; drawing has no path that only they take (reducing,
  // enlarging and cover-fitting all happen below 256 x 256).
  if (picture->rgba.size() / 4 > drawn_pixels_at_most) return 0;
  const Rgb fill{40, 44, 56};
  TileSpec tile;
  tile.label = "Fuzz";
  (void)draw_static_face(tile, fill, &*picture, nullptr, 80, 80, true);
  (void)make_app_icon_entry(*picture, "fuzz", make_canvas(32, 32, fill), 0);
  return 0;
}

}  // namespace korrimand::fuzz
