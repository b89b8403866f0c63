// The daemon's tick on the starter profile "default", once a second as the daemon runs it, against a
// port that takes every write and counts its bytes: what travels per tick and the tick's own CPU time
// (sampling the readings, building the status frame and the faces, finding what changed).
//
// "at rest": the first page, whose only moving picture is the dial. "live": the second page with
// its timer running (its face changes every second), the disk face beside it and the media face
// idle. Each run also measures one full repaint (every place's cache forgotten) for the ratio.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "actions/timers.h"
#include "daemon/dial.h"
#include "daemon/live_tiles.h"
#include "daemon/linked_pass.h"
#include "daemon/tick_measures.h"
#include "home/data_dir.h"
#include "platform/readings.h"
#include "profile/starters.h"
#include "snapshot/compiled_profiles.h"
#include "support/scratch_dir.h"
#include "bench_once.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;

using bench::bytes_written;
using bench::cpu_seconds;
using bench::percentile;

void run_ticks(benchmark::State& bench, int page) {
  const test::ScratchDir scratch;
  setenv("APPDATA", scratch.path().c_str(), 1);
  (void)provision_starter_profiles(profiles_dir());
  auto compiled = load_and_compile(false);
  if (!compiled) {
    bench.SkipWithError(compiled.error().render().c_str());
    return;
  }
  daemon::DaemonState state;
  state.compiled = std::move(*compiled);
  auto owned = std::make_unique<test::FakeSerialPort>();
  auto& port = *owned;
  state.link = link::make_link(std::move(owned));
  state.reading_sources = platform::open_readings();
  state.pinned = true;  // the profile stays as set here
  state.current_profile = 0;
  state.current_page = page;
  if (page == 1) actions::timer_press(state.actions.timers, "start_stop", "", 0);  // the unnamed stopwatch of the TIMER tile

  const auto tick = [&] {
    state.last_tick = daemon::Clock::now() - 2s;
    daemon::tick_step(state);
  };
  tick();  // the first tick draws every place whole
  const auto full_repaint = static_cast<double>(bytes_written(port));

  std::vector<double> cpu;
  std::size_t bytes = 0;
  for (auto _ : bench) {
    std::this_thread::sleep_until(state.last_tick + 1s);
    const auto before = cpu_seconds();
    tick();
    const auto used = cpu_seconds() - before;
    bench.SetIterationTime(used);
    cpu.push_back(used * 1e6);
    bytes += bytes_written(port);
  }
  const auto per_tick = static_cast<double>(bytes) / static_cast<double>(cpu.size());
  bench.counters["bytes_per_tick"] = per_tick;
  bench.counters["full_repaint_bytes"] = full_repaint;
  bench.counters["ratio_to_full"] = per_tick / full_repaint;
  bench.counters["cpu_us_median"] = percentile(cpu, 0.5);
  bench.counters["cpu_us_p99"] = percentile(cpu, 0.99);
}

void BM_TickAtRest(benchmark::State& bench) { run_ticks(bench, 0); }
void BM_TickWithALiveTile(benchmark::State& bench) { run_ticks(bench, 1); }

BENCHMARK(BM_TickAtRest)->UseManualTime()->Iterations(bench::iterations(60))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickWithALiveTile)->UseManualTime()->Iterations(bench::iterations(60))->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korrimand
