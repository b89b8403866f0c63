// Whole compilations: the starter profiles, and a large configuration of 16 profiles x 32 pages x
// 12 tiles with distinct labels, a picture on every fourth tile and a backdrop on half the
// profiles. Counters: faces drawn per second (every slot with a label, picture or backdrop) and
// distinct icons. Peak memory: run one benchmark under /usr/bin/time -v (see docs/measurements.md).

#include <cmath>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "compile/compiler.h"
#include "platform/files.h"
#include "profile/profile_json.h"
#include "profile/starters.h"
#include "picture/image.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;

constexpr int cols = 4;
constexpr int rows = 3;
const CompileOptions options{{40, true}, no_chord_translation};

Image test_picture(int width, int height, int seed) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = std::hypot(x - width / 2.0, y - height / 2.0) < width * 0.45;
      image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(x * 255 / width + seed), static_cast<std::uint8_t>(y * 255 / height),
                                           static_cast<std::uint8_t>((x ^ y) & 0xFF), static_cast<std::uint8_t>(inside ? 255 : 0)});
    }
  }
  return image;
}

// A profiles folder with the sample backdrop and eight 128 x 128 tile pictures, removed at exit.
struct BenchFolder {
  BenchFolder() {
    fs::create_directories(path);
    (void)platform::replace_file(path / sample_backdrop_name, sample_backdrop());
    for (int i = 0; i < 8; ++i) {
      (void)platform::replace_file(path / fmt::format("icon{}.png", i), encode_png(test_picture(128, 128, i * 29)).value());
    }
  }
  ~BenchFolder() { fs::remove_all(path); }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  fs::path path = fs::temp_directory_path() / "korrimand-bench-compile";
};

std::vector<Profile> starter_set() {
  std::vector<Profile> profiles;
  for (const auto& starter : starter_profiles()) profiles.push_back(profile_from_json(starter.text).value());
  return profiles;
}

struct LargeShape {
  bool pictures = true;
  bool backdrops = true;
};

// 16 x 32 x 12 tiles, every label distinct, chords on most taps and a few PC-side actions, so the
// encoder works as it does on real profiles.
std::vector<Profile> large_set(LargeShape shape) {
  std::vector<Profile> profiles;
  for (int p = 0; p < 16; ++p) {
    Profile profile;
    profile.name = fmt::format("profile{:02}", p);
    if (shape.backdrops && p % 2 == 0) profile.screen = ScreenSpec{"#102030", std::string(sample_backdrop_name), 40};
    for (int g = 0; g < 32; ++g) {
      std::vector<TileSpec> page;
      for (int t = 0; t < 12; ++t) {
        TileSpec tile;
        tile.label = fmt::format("P{}G{}T{}", p, g, t);
        tile.bg = fmt::format("#{:02x}{:02x}{:02x}", 40 + t * 10, 60 + g * 3, 90 + p * 5);
        if (shape.pictures && t % 4 == 0) tile.icon = fmt::format("icon{}.png", (p + g + t) % 8);
        tile.tap = ActionSpec{.type = ActionType::key, .chord = "ctrl+shift+f5"};
        if (t == 11) tile.tap = ActionSpec{.type = ActionType::goto_page, .page = static_cast<std::uint8_t>((g + 1) % 32)};
        if (t == 5 && g % 8 == 0) tile.tap = ActionSpec{.type = ActionType::launch, .path = "calc.exe"};
        if (t % 3 == 0) tile.hold = ActionSpec{.type = ActionType::key, .chord = "alt+tab"};
        page.push_back(std::move(tile));
      }
      profile.pages.push_back(std::move(page));
    }
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

void run_compile(benchmark::State& state, const std::vector<Profile>& profiles, const fs::path& folder) {
  std::size_t faces = 0;
  std::size_t icons = 0;
  for (auto _ : state) {
    auto config = compile(profiles, folder, cols, rows, options);
    if (!config) {
      state.SkipWithError(config.error().render().c_str());
      return;
    }
    faces = 0;
    for (std::size_t record = 0; record < config->slot_taps.size(); ++record) {
      const auto at = config->image.size() - config->slot_taps.size() * card::tile_record_size + record * card::tile_record_size;
      faces += config->image[at] != 0xFF || config->image[at + 1] != 0xFF;
    }
    icons = config->icons.size();
    benchmark::DoNotOptimize(config);
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.counters["icons"] = static_cast<double>(icons);
  state.counters["faces/s"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsIterationInvariantRate);
}

void compile_starters(benchmark::State& state) {
  const BenchFolder folder;
  run_compile(state, starter_set(), folder.path);
}
BENCHMARK(compile_starters)->Unit(benchmark::kMillisecond);

void compile_large(benchmark::State& state) {
  const BenchFolder folder;
  run_compile(state, large_set({}), folder.path);
}
BENCHMARK(compile_large)->Unit(benchmark::kMillisecond);

// The target case: label faces only, no pictures, no backdrops.
void compile_large_labels(benchmark::State& state) {
  const BenchFolder folder;
  run_compile(state, large_set({.pictures = false, .backdrops = false}), folder.path);
}
BENCHMARK(compile_large_labels)->Unit(benchmark::kMillisecond);

// Label faces over backdrop pieces, to tell the backdrop's share from the pictures'.
void compile_large_backdrops(benchmark::State& state) {
  const BenchFolder folder;
  run_compile(state, large_set({.pictures = false, .backdrops = true}), folder.path);
}
BENCHMARK(compile_large_backdrops)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korrimand
