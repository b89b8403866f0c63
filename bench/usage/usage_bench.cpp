// The usage log at ten times the size the daemon keeps: `usage top` over a 10 MB log, and the oracle's
// answer per press once that log is loaded. The log is made here: five profiles, a day of presses
// every few seconds with runs of habits among them, an app record now and then.
// Counters: the log's size and the taps of the profile asked about.

#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "usage/oracle.h"
#include "usage/usage_top.h"

namespace korrimand {
namespace {

constexpr std::int64_t now = 1741593600;
constexpr std::size_t log_bytes = 10'000'000;
const char* const profiles[] = {"default", "chrome", "code", "outlook", "developer"};

std::string make_log() {
  std::mt19937 random(21);
  const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  std::string log;
  std::int64_t at = now - 365 * 86400;
  int slot = 0;
  while (log.size() < log_bytes) {
    at += 1 + pick(90);
    // Two presses in three follow the habit (slot + 1); the rest go anywhere on one of three pages.
    slot = pick(3) < 2 ? (slot + 1) % 12 : pick(12);
    log += fmt::format("{}\tpress\t{}\t{}\t{}\t{}\n", at, profiles[pick(5)], pick(3), slot, pick(10) ? "tap" : "hold");
    if (pick(20) == 0) log += fmt::format("{}\tapp\t{}.exe\n", at, profiles[pick(5)]);
  }
  return log;
}

const std::string& big_log() {
  static const std::string log = make_log();
  return log;
}

// Three pages of twelve labelled shell tiles.
Profile developer() {
  Profile profile{.name = "developer"};
  for (int page = 0; page < 3; ++page) {
    Page tiles;
    for (int slot = 0; slot < 12; ++slot) {
      tiles.push_back(TileSpec{.label = fmt::format("T{}-{}", page, slot),
                               .tap = ActionSpec{.type = ActionType::shell, .command = "true"}});
    }
    profile.pages.push_back(std::move(tiles));
  }
  return profile;
}

void BM_UsageTop(benchmark::State& state) {
  const auto& log = big_log();
  const auto profile = developer();
  for (auto _ : state) {
    const auto lines = usage::usage_top("developer", &profile, log, now);
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["log_MB"] = static_cast<double>(log.size()) / 1e6;
}
BENCHMARK(BM_UsageTop)->Unit(benchmark::kMillisecond);

// Loading: the profile's taps read from the whole log, once.
void BM_ReadTaps(benchmark::State& state) {
  const auto& log = big_log();
  std::size_t taps = 0;
  for (auto _ : state) {
    const auto read = usage::read_taps(log, "developer");
    taps = read.size();
    benchmark::DoNotOptimize(read.data());
  }
  state.counters["taps"] = static_cast<double>(taps);
}
BENCHMARK(BM_ReadTaps)->Unit(benchmark::kMillisecond);

// Per press with the log loaded: the model rebuilt from the loaded taps at the press's time, ranked
// after the tile just pressed, and the suggestion checked against the profile.
void BM_SuggestPerPress(benchmark::State& state) {
  const auto taps = usage::read_taps(big_log(), "developer");
  const auto profile = developer();
  std::int64_t press_time = now;
  std::uint8_t slot = 0;
  for (auto _ : state) {
    const auto ranked = usage::rank(usage::build_model(taps, ++press_time), usage::TilePlace{0, slot});
    const auto answer = usage::suggestion_for(profile, ranked);
    benchmark::DoNotOptimize(answer);
    slot = static_cast<std::uint8_t>((slot + 1) % 12);
  }
  state.counters["taps"] = static_cast<double>(taps.size());
}
BENCHMARK(BM_SuggestPerPress)->Unit(benchmark::kMicrosecond);

// What the daemon does per press: the whole file read as text, at the 1 MiB it is kept to.
void BM_SuggestFromCappedLog(benchmark::State& state) {
  const auto& log = big_log();
  const auto capped = usage::append_record(log.substr(log.size() - usage::usage_log_cap), "");
  const auto profile = developer();
  for (auto _ : state) {
    const auto answer = usage::suggest(profile, usage::TilePlace{0, 3}, capped, now);
    benchmark::DoNotOptimize(answer);
  }
  state.counters["log_MB"] = static_cast<double>(capped.size()) / 1e6;
}
BENCHMARK(BM_SuggestFromCappedLog)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korrimand
