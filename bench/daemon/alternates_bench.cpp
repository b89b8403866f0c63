// Resolving alternates at the tick: a full page of 12 tiles with 3 alternates each (conditions of
// every kind the tick can meet), driven in-process against a port that counts the bytes it is given.
// The steps measured are the tick's resolution (alternates_step) and the upload of the faces it
// renders (pending_faces_step).
//
// "unchanged": the context stays as it is, so the resolution matches the last tick's: its CPU time
// per tick, and the bytes it sends (the goal is none). "every tile changes": the window in front
// flips between one that turns the first alternate of every tile on and one that turns them all off,
// so each tick renders and uploads 12 faces.

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "daemon/alternates.h"
#include "daemon/linked_pass.h"
#include "daemon/tick_measures.h"
#include "home/data_dir.h"
#include "platform/files.h"
#include "snapshot/compiled_profiles.h"
#include "support/scratch_dir.h"
#include "bench_once.h"

namespace korrimand {
namespace {

using bench::bytes_written;
using bench::cpu_seconds;
using bench::percentile;

// Tile i: the window in front, then a reading within bounds outside a time of day, then a meeting or
// a title; the last two never hold here, so every one of them is evaluated in full.
std::string profile_text() {
  std::vector<std::string> tiles;
  for (int i = 0; i < 12; ++i) {
    tiles.push_back(fmt::format(
        R"({{"label": "T{0}", "bg": "#1D3557", "tap": {{"type": "shell", "command": "true"}}, "when": [
          {{"cond": {{"type": "app_is", "app": "editor"}}, "label": "E{0}", "bg": "#E63946",
            "tap": {{"type": "shell", "command": "false"}}}},
          {{"cond": {{"type": "all", "conditions": [{{"type": "state", "key": "cpu", "at_least": 90}},
            {{"type": "not", "condition": {{"type": "time_between", "from": "22:00", "to": "06:30"}}}}]}},
            "label": "C{0}", "bg": "#2A9D8F"}},
          {{"cond": {{"type": "any", "conditions": [{{"type": "meeting_within", "minutes": 5}},
            {{"type": "title_contains", "text": "review {0}"}}]}}, "label": "M{0}", "bg": "#F4A261"}}]}})",
        i));
  }
  return fmt::format(R"({{"name": "bench", "pages": [[{}]]}})", fmt::join(tiles, ", "));
}

struct Bench {
  test::ScratchDir scratch;
  daemon::DaemonState state;
  test::FakeSerialPort* port = nullptr;
};

bool set_up(Bench& bench, benchmark::State& run) {
  setenv("APPDATA", bench.scratch.path().c_str(), 1);
  std::filesystem::create_directories(profiles_dir());
  if (auto written = platform::replace_file(profiles_dir() / "bench.json", profile_text()); !written) {
    run.SkipWithError(written.error().render().c_str());
    return false;
  }
  auto compiled = load_and_compile(false);
  if (!compiled) {
    run.SkipWithError(compiled.error().render().c_str());
    return false;
  }
  auto& state = bench.state;
  state.compiled = std::move(*compiled);
  auto owned = std::make_unique<test::FakeSerialPort>();
  bench.port = owned.get();
  state.link = link::make_link(std::move(owned));
  state.current_profile = 0;
  state.current_page = 0;
  state.foreground_title = "notes.txt - Editor";
  state.store = {{"cpu", 35.0}, {"toggle.lamp", true}, {"volume", std::string("40")}};
  state.tick_time.hour = 14;
  state.tick_time.minute = 5;
  return true;
}

// Both steps as the tick runs them, with the tick's drawing budget.
double resolve_once(daemon::DaemonState& state) {
  state.drawing_budget = daemon::drawing_budget_per_tick;
  const auto before = cpu_seconds();
  daemon::alternates_step(state);
  daemon::pending_faces_step(state);
  return cpu_seconds() - before;
}

void report(benchmark::State& run, const std::vector<double>& cpu, std::size_t bytes) {
  run.counters["cpu_us_median"] = percentile(cpu, 0.5);
  run.counters["cpu_us_p99"] = percentile(cpu, 0.99);
  run.counters["bytes_per_tick"] = static_cast<double>(bytes) / static_cast<double>(cpu.size());
}

void BM_AlternatesUnchanged(benchmark::State& run) {
  Bench bench;
  if (!set_up(bench, run)) return;
  resolve_once(bench.state);  // the first resolution draws the faces of the alternates that hold
  bytes_written(*bench.port);
  std::vector<double> cpu;
  std::size_t bytes = 0;
  for (auto _ : run) {
    const auto used = resolve_once(bench.state);
    run.SetIterationTime(used);
    cpu.push_back(used * 1e6);
    bytes += bytes_written(*bench.port);
  }
  report(run, cpu, bytes);
}

// After one change of every tile, the ticks until the last of the 12 faces has gone to the deck.
double ticks_to_send_all(Bench& bench) {
  auto& state = bench.state;
  state.foreground_process = state.foreground_process.empty() ? "editor" : "";
  const auto waiting = [&] {
    return std::any_of(state.pending_faces.begin(), state.pending_faces.end(), [](const auto& face) { return face.has_value(); });
  };
  int ticks = 1;
  resolve_once(state);
  while (waiting() && ticks < 100) {
    resolve_once(state);
    ++ticks;
  }
  return ticks;
}

void BM_AlternatesEveryTileChanges(benchmark::State& run) {
  Bench bench;
  if (!set_up(bench, run)) return;
  auto& state = bench.state;
  std::vector<double> cpu;
  std::size_t bytes = 0;
  std::size_t left_pending = 0;
  for (auto _ : run) {
    state.foreground_process = state.foreground_process.empty() ? "editor" : "";
    const auto used = resolve_once(state);
    run.SetIterationTime(used);
    cpu.push_back(used * 1e6);
    bytes += bytes_written(*bench.port);
    left_pending += static_cast<std::size_t>(
        std::count_if(state.pending_faces.begin(), state.pending_faces.end(), [](const auto& face) { return face.has_value(); }));
  }
  report(run, cpu, bytes);
  // Faces the tick's budget could not send; they wait for the next tick.
  run.counters["faces_left_pending"] = static_cast<double>(left_pending) / static_cast<double>(cpu.size());
  run.counters["ticks_to_send_all"] = ticks_to_send_all(bench);
}

BENCHMARK(BM_AlternatesUnchanged)->UseManualTime()->Iterations(bench::iterations(2000))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlternatesEveryTileChanges)->UseManualTime()->Iterations(bench::iterations(200))->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korrimand
