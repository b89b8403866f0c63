// Package rules at one event: 100 packages of 10 rules each, all waiting on "application.changed",
// as the daemon's tick raises it.
//
// "none hold": every rule's condition is evaluated (a field test inside `all`, `any` and `not`) and
// fails, the common case. "all hold": every rule runs its capability (a notice for the strip, logged
// as the rule fires), with the two-second turn forgotten between events so that all 1000 run each
// time: the worst an event can cost.

#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "daemon/package_events.h"
#include "daemon/tick_measures.h"
#include "support/scratch_dir.h"
#include "bench_once.h"

namespace korrimand {
namespace {

using bench::cpu_seconds;
using bench::percentile;

Cond field_is(std::string name, std::string value) {
  return Cond{.type = CondType::field, .field = std::move(name), .field_is = std::move(value)};
}

// Holds for the process `wanted` when its window title does not mention "private".
Cond rule_condition(const std::string& wanted) {
  Cond not_private{.type = CondType::not_, .condition = Cond{.type = CondType::field, .field = "title", .contains = "private"}};
  Cond process{.type = CondType::any, .conditions = {field_is("process", wanted), field_is("process", wanted + ".exe")}};
  return Cond{.type = CondType::all, .conditions = {process, not_private}};
}

PackageRegistry registry(const std::string& wanted) {
  PackageRegistry packages;
  for (int p = 0; p < 100; ++p) {
    const auto id = fmt::format("com.bench.p{}", p);
    packages.capabilities.push_back(Capability{
        .key = id + ".note",
        .package_id = id,
        .package_name = id,
        .title = "note",
        .action = PkgAction{.id = "note", .kind = PkgActionKind::notify, .body = "changed"}});
    for (int r = 0; r < 10; ++r) {
      packages.rules.push_back(
          {id, Rule{.id = fmt::format("r{}", r), .when = "application.changed", .condition = rule_condition(wanted),
                    .run = id + ".note"}});
    }
  }
  return packages;
}

void run_rules(benchmark::State& run, const std::string& wanted) {
  test::ScratchDir scratch;
  setenv("APPDATA", scratch.path().c_str(), 1);
  daemon::DaemonState state;
  state.link = link::make_link(std::make_unique<test::FakeSerialPort>());
  state.packages = registry(wanted);
  const auto event = daemon::application_changed_event("editor", "notes.txt - Editor");
  std::vector<double> cpu;
  for (auto _ : run) {
    state.rule_firings.clear();
    state.notices.clear();
    const auto before = cpu_seconds();
    daemon::raise_event(state, event, true);
    const auto used = cpu_seconds() - before;
    run.SetIterationTime(used);
    cpu.push_back(used * 1e6);
  }
  run.counters["cpu_us_median"] = percentile(cpu, 0.5);
  run.counters["cpu_us_p99"] = percentile(cpu, 0.99);
}

void BM_RulesNoneHold(benchmark::State& run) { run_rules(run, "browser"); }
void BM_RulesAllHold(benchmark::State& run) { run_rules(run, "editor"); }

BENCHMARK(BM_RulesNoneHold)->UseManualTime()->Iterations(bench::iterations(2000))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RulesAllHold)->UseManualTime()->Iterations(bench::iterations(200))->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korrimand
