// Picture files as a profile's backdrop: decoded by `decode_image`, then cover-fitted to the screen
// and cut into the slots' pieces, as the renderer builds a backdrop from the picture it loaded.

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "picture/image.h"
#include "render/screen.h"

namespace korrimand::fuzz {
namespace {

// As the picture target's bound, for the same reason: drawing costs in proportion to the pixels.
constexpr std::size_t fitted_pixels_at_most = std::size_t{1} << 16;  // 256 x 256

}  // namespace

KORRIMAND_FUZZ_TARGET(backdrop) {
  const auto picture = decode_image(as_text(std::span<const std::uint8_t>(data, size)));
  if (!picture || picture->rgba.size() / 4 > fitted_pixels_at_most) return 0;
  const auto backdrop = make_backdrop(Rgb{40, 44, 56}, true, &*picture, 40, 4, 3);
  if (!backdrop) return 0;
  check(backdrop->canvas.width == screen_width && backdrop->canvas.height == screen_height,
        "a backdrop covers the screen");
  for (int slot = 0; slot < 12; ++slot) (void)slot_piece(*backdrop, slot);
  return 0;
}

}  // namespace korrimand::fuzz
