// The clock dial as the daemon draws it every second: the hands on the large face, then the
// reduction to the strip's 44 x 44.

#include <benchmark/benchmark.h>

#include "render/dial.h"
#include "render/raw.h"
#include "render/screen.h"

namespace korrimand {
namespace {

void clock_dial(benchmark::State& state) {
  const auto face = make_dial_face(make_canvas(dial_size, dial_size, default_screen_colour));
  int second = 0;
  for (auto _ : state) {
    auto dial = draw_clock_dial(face, ClockTime{10, 52, second});
    second = (second + 1) % 60;
    benchmark::DoNotOptimize(to_raw(dial, 40));
  }
}
BENCHMARK(clock_dial)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korrimand
