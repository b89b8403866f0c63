// The application icon: what making a program's entry costs (an icon of 48 x 48, as X11 windows
// mostly offer, and of 256 x 256, as Windows' big icons can be; the same 48 x 48 as a PNG file of a
// desktop entry, decoded first), and what the icon costs a tick when nothing changed: reading the
// accent colour from its cache and the drawing step, with the bytes sent (none is the goal).

#include <cmath>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "daemon/app_icon.h"
#include "link/fake_serial_port.h"
#include "platform/files.h"
#include "render/app_icon.h"
#include "render/screen.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

// A round icon of two hues over transparent corners.
Image round_icon(int side) {
  Image image{side, side, {}};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double distance = std::hypot(x - side / 2.0, y - side / 2.0);
      const bool inner = distance < side * 0.25;
      image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(inner ? 250 : 40), static_cast<std::uint8_t>(inner ? 190 : 120),
                                           static_cast<std::uint8_t>(inner ? 40 : 230),
                                           static_cast<std::uint8_t>(distance < side * 0.48 ? 255 : 0)});
    }
  }
  return image;
}

void make_entry(benchmark::State& bench, int side) {
  const Image icon = round_icon(side);
  const Canvas under = screen_background(std::nullopt, app_icon_x, app_icon_y, app_icon_size, app_icon_size);
  for (auto _ : bench) benchmark::DoNotOptimize(make_app_icon_entry(icon, "editor", under, 40));
}

void BM_AppIconEntry48(benchmark::State& bench) { make_entry(bench, 48); }
void BM_AppIconEntry256(benchmark::State& bench) { make_entry(bench, 256); }

void BM_AppIconEntryFromPngFile(benchmark::State& bench) {
  const test::ScratchDir scratch;
  const auto file = scratch.path() / "editor.png";
  (void)platform::replace_file(file, encode_png(round_icon(48)).value());
  const Canvas under = screen_background(std::nullopt, app_icon_x, app_icon_y, app_icon_size, app_icon_size);
  for (auto _ : bench) {
    auto decoded = load_image(file);
    benchmark::DoNotOptimize(make_app_icon_entry(decoded ? std::optional(std::move(*decoded)) : std::nullopt, "editor",
                                                 under, 40));
  }
}

// The tick's two parts for a program whose icon is on the deck already.
void BM_AppIconTickUnchanged(benchmark::State& bench) {
  daemon::DaemonState state;
  auto owned = std::make_unique<test::FakeSerialPort>();
  auto& port = *owned;
  state.link = link::make_link(std::move(owned));
  const std::optional<Foreground> front = Foreground{"editor", "/usr/bin/editor", "notes.txt - Editor"};
  const auto entry = make_app_icon_entry(round_icon(48), "editor", make_canvas(32, 32), 0);
  (void)app_icon(state.app_icons, "/usr/bin/editor", [&] { return entry; });
  state.drawing_budget = 150;
  daemon::app_icon_step(state, front);  // the first draws it whole
  const std::size_t writes_before = port.writes.size();
  for (auto _ : bench) {
    state.drawing_budget = 150;
    daemon::read_application_colour(state, front);
    daemon::app_icon_step(state, front);
  }
  std::size_t bytes = 0;
  for (std::size_t write = writes_before; write < port.writes.size(); ++write) bytes += port.writes[write].size();
  bench.counters["bytes_per_tick"] = static_cast<double>(bytes) / static_cast<double>(bench.iterations());
  bench.counters["first_draw_bytes"] = 0;
  for (std::size_t write = 0; write < writes_before; ++write) bench.counters["first_draw_bytes"] += static_cast<double>(port.writes[write].size());
}

BENCHMARK(BM_AppIconEntry48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppIconEntry256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppIconEntryFromPngFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppIconTickUnchanged)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace korrimand
