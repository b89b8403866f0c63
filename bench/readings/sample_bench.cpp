// One sample of the machine's readings as the daemon's tick takes it: the fast record every second,
// the slow one every ten. The counters give the sample's own CPU time (this thread's), median and
// 99th percentile, in microseconds.

#include <time.h>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/readings.h"
#include "readings/metrics.h"

namespace korrimand {
namespace {

double thread_cpu_microseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void report_percentiles(benchmark::State& state, std::vector<double> cpu) {
  if (cpu.empty()) return;
  std::ranges::sort(cpu);
  const auto at = [&](double fraction) { return cpu[static_cast<std::size_t>(fraction * static_cast<double>(cpu.size() - 1))]; };
  state.counters["cpu_median_us"] = at(0.5);
  state.counters["cpu_p99_us"] = at(0.99);
}

template <typename Sample>
void measure(benchmark::State& state, Sample sample) {
  const auto sources = platform::open_readings();
  Sampler sampler;
  std::vector<double> cpu;
  for (auto _ : state) {
    const double before = thread_cpu_microseconds();
    sample(sampler, *sources);
    cpu.push_back(thread_cpu_microseconds() - before);
    benchmark::DoNotOptimize(sampler);
  }
  report_percentiles(state, std::move(cpu));
}

void fast_sample(benchmark::State& state) {
  measure(state, [](Sampler& sampler, platform::ReadingSources& sources) {
    sample_fast(sampler, sources, ReadingClock::now());
  });
}
BENCHMARK(fast_sample)->Unit(benchmark::kMicrosecond);

// The slow sample as it runs when due (statvfs, meminfo, uptime, the batteries).
void slow_sample(benchmark::State& state) {
  measure(state, [](Sampler& sampler, platform::ReadingSources& sources) {
    take_slow(sampler, sources.read_slow(), ReadingClock::now());
  });
}
BENCHMARK(slow_sample)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korrimand
