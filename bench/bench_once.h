#pragma once
// KORRIMAND_BENCH_ONCE=1 runs every benchmark for one iteration (with --benchmark_min_time small for
// the ones that choose their own count): CI runs the benchmark program so, to see that each still
// builds, starts and finishes, not to measure.

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace korrimand::bench {

inline bool once() { return std::getenv("KORRIMAND_BENCH_ONCE") != nullptr; }

/// The iterations a benchmark asks for, or one.
inline benchmark::IterationCount iterations(benchmark::IterationCount wanted) { return once() ? 1 : wanted; }

/// The least time a benchmark asks for, or next to none.
inline double min_time(double wanted) { return once() ? 0.001 : wanted; }

}  // namespace korrimand::bench
