// Faces per second as a compilation draws them, and the cover fit of a full-HD backdrop.

#include <cmath>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "platform/files.h"
#include "render/face.h"
#include "render/screen.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

// Row-major RGBA: red ramps with x, green with y, blue is the low byte of x ^ y, and alpha is
// opaque only inside a centred circle of radius 0.45 × width (115.2 px for a width of 256).
Image test_picture(int width, int height) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = std::hypot(x - width / 2.0, y - height / 2.0) < width * 0.45;
      image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                                           static_cast<std::uint8_t>((x ^ y) & 0xFF), static_cast<std::uint8_t>(inside ? 255 : 0)});
    }
  }
  return image;
}

// A profiles folder holding one 256 x 256 PNG, removed at exit.
struct PictureFolder {
  PictureFolder() {
    fs::create_directories(path);
    (void)platform::replace_file(path / "picture.png", encode_png(test_picture(256, 256)).value());
  }
  ~PictureFolder() { fs::remove_all(path); }
  // A fixed path shared by every run of this benchmark.
  fs::path path = fs::temp_directory_path() / "korrimand-bench-render";
};

void face_with_picture(benchmark::State& state) {
  const PictureFolder folder;
  TileSpec tile;
  tile.label = "Photos";
  tile.icon = "picture.png";
  for (auto _ : state) {
    // The icon name is looked up in the folder written above.
    auto raw = render_face(tile, folder.path, std::nullopt, 80, 64, RenderOptions{40, true});
    if (!raw) state.SkipWithError(raw.error().render().c_str());
    benchmark::DoNotOptimize(raw);
  }
  // One face per iteration, so the items rate reads as faces per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(face_with_picture)->Unit(benchmark::kMicrosecond);

void face_label_only(benchmark::State& state) {
  TileSpec tile;
  tile.label = "Play";
  // No icon is set, so this face carries only its label and a hold action.
  tile.hold = ActionSpec{.type = ActionType::key, .chord = "ctrl+c"};
  for (auto _ : state) {
    auto raw = render_face(tile, fs::path("."), std::nullopt, 80, 64, RenderOptions{40, true});
    benchmark::DoNotOptimize(raw);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(face_label_only)->Unit(benchmark::kMicrosecond);

void cover_fit_full_hd(benchmark::State& state) {
  const Image picture = test_picture(1920, 1080);
  for (auto _ : state) {
    // Fits the 1920 × 1080 picture to the screen size; value() throws if the fit fails.
    auto canvas = cover_fit(picture, screen_width, screen_height).value();
    benchmark::DoNotOptimize(canvas);
  }
}
BENCHMARK(cover_fit_full_hd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korrimand
