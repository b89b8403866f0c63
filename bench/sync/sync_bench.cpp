// A sync of the starter profiles to a virtual deck that emulates the link's timing
// (115200 baud, 1 ms turnaround per answer): first everything, then one changed tile. Each time runs
// from the found deck to the deck having taken the last byte, as the sync verb's sequence does it,
// and is reported beside its lower bound: every byte on the wire, both directions, at 10 bits per
// byte, plus one turnaround per answered frame. `ratio` is the time over that bound.
//
// KORRIMAND_BENCH_PROFILES may name another profiles folder to sync instead.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "compile/compiler.h"
#include "link/discovery.h"
#include "link/handshake.h"
#include "link/sync.h"
#include "link/sync_badge.h"
#include "platform/child_process.h"
#include "ports/virtual_ports.h"
#include "profile/profiles_folder.h"
#include "profile/starters.h"
#include "support/built_paths.h"
#include "support/scoped_runtime.h"
#include "bench_once.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t line_rate = 115200;
constexpr double turnaround_s = 0.001;
constexpr double bits_per_byte = 10;  // start bit, 8 data bits, stop bit

// The real port, counting what crosses it and how many frames came back.
class CountingPort final : public platform::SerialPort {
 public:
  explicit CountingPort(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {}

  const std::string& name() const override { return port_->name(); }
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    auto got = port_->read(into);
    if (got) count_in(into.first(*got));
    return got;
  }
  Result<std::size_t> read_available(std::span<std::uint8_t> into) override {
    auto got = port_->read_available(into);
    if (got) count_in(into.first(*got));
    return got;
  }
  Status write(std::span<const std::uint8_t> bytes) override {
    bytes_out += bytes.size();
    return port_->write(bytes);
  }
  Status flush() override { return port_->flush(); }
  Status set_timeout(std::chrono::milliseconds timeout) override { return port_->set_timeout(timeout); }
  Status set_dtr(bool on) override { return port_->set_dtr(on); }

  void reset() {
    bytes_in = bytes_out = answers = 0;
  }

  std::size_t bytes_in = 0;
  std::size_t bytes_out = 0;
  std::size_t answers = 0;

 private:
  void count_in(std::span<const std::uint8_t> bytes) {
    bytes_in += bytes.size();
    answers_.feed(bytes);
    while (answers_.next()) ++answers;
  }

  std::unique_ptr<platform::SerialPort> port_;
  link::FrameDecoder answers_;
};

// One virtual deck with link timing for the whole run, its private runtime folder and card.
struct TimedDeck {
  test::ScopedRuntimeDir runtime;
  test::ScratchDir scratch;
  std::unique_ptr<platform::ChildProcess> process;
  link::Link link;
  CountingPort* counter = nullptr;
  std::string failure;

  TimedDeck() {
    auto started = platform::start_child(test::built::virtual_deck,
                                         {"--name", "bench", "--card", (scratch.path() / "card").string(), "--baud",
                                          std::to_string(line_rate), "--turnaround-ms", "1"},
                                         scratch.path() / "deck.out");
    if (!started) {
      failure = started.error().render();
      return;
    }
    process = std::move(*started);
    const auto deadline = Clock::now() + 5s;
    std::string device;
    while (device.empty() && Clock::now() < deadline) {
      for (const auto& entry : ports::list_virtual_ports([](std::string_view) {})) device = entry.device;
      std::this_thread::sleep_for(20ms);
    }
    auto port = platform::open_serial_port(device, link::deck_serial_settings());
    if (!port) {
      failure = fmt::format("opening the virtual deck's port {}: {}", device, port.error().render());
      return;
    }
    auto counting = std::make_unique<CountingPort>(std::move(*port));
    counter = counting.get();
    link = link::make_link(std::move(counting));
  }
};

TimedDeck& timed_deck() {
  static TimedDeck deck;
  return deck;
}

// The starter profiles as the program carries them, written where the deck's scratch folder is.
std::filesystem::path profiles_folder() {
  if (const char* chosen = std::getenv("KORRIMAND_BENCH_PROFILES")) return chosen;
  const auto folder = timed_deck().scratch.path() / "profiles";
  (void)provision_starter_profiles(folder);
  return folder;
}

// The profiles as they are, and with the first tile relabelled: one face differs.
struct Configs {
  Result<CompiledConfig> original = fail("not compiled");
  Result<CompiledConfig> changed = fail("not compiled");
};

const Configs& configs() {
  static const Configs compiled = [] {
    Configs result;
    const auto folder = profiles_folder();
    auto profiles = load_profiles(folder);
    if (!profiles) {
      result.original = result.changed = fail(wrap(profiles.error(), folder.string()));
      return result;
    }
    result.original = compile(*profiles, folder, 4, 3, CompileOptions{});
    (*profiles)[0].pages[0][0].label += " 2";
    result.changed = compile(*profiles, folder, 4, 3, CompileOptions{});
    return result;
  }();
  return compiled;
}

struct Measured {
  double seconds = 0;
  double bound_seconds = 0;
  std::size_t pushed = 0;
};

// The sync verb's sequence from the moment the deck is found: greeting, RELOAD, palette, badge,
// the transfer, the final SHOWING and the finished badge.
Result<Measured> timed_sync(TimedDeck& deck, const CompiledConfig& config, link::SyncCache& cache) {
  deck.counter->reset();
  const auto start = Clock::now();
  const auto look = link::sync_look(std::nullopt, 0);
  if (auto begun = link::begin_sync(deck.link, look); !begun) return std::unexpected(begun.error());
  auto pushed = link::sync(deck.link, config, cache, look, [](std::size_t, std::size_t, std::string_view) {});
  if (!pushed) return std::unexpected(pushed.error());
  link::finish_sync(deck.link, look);
  // The finished badge goes out unanswered; a HELLO round trip shows when the deck has taken its
  // last byte. The time runs until then, and the bound counts that exchange too.
  if (auto idle = link::hello(deck.link); !idle) return std::unexpected(idle.error());
  Measured measured;
  measured.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto wire_bytes = static_cast<double>(deck.counter->bytes_in + deck.counter->bytes_out);
  measured.bound_seconds = wire_bytes * bits_per_byte / line_rate + static_cast<double>(deck.counter->answers) * turnaround_s;
  measured.pushed = *pushed;
  return measured;
}

// Sums over the iterations; the counters show their averages.
struct Totals {
  double seconds = 0;
  double bound_seconds = 0;
  double pushed = 0;

  void add(benchmark::State& state, const Measured& measured) {
    state.SetIterationTime(measured.seconds);
    seconds += measured.seconds;
    bound_seconds += measured.bound_seconds;
    pushed += static_cast<double>(measured.pushed);
  }

  void report(benchmark::State& state) const {
    state.counters["bound_s"] = benchmark::Counter(bound_seconds, benchmark::Counter::kAvgIterations);
    state.counters["faces"] = benchmark::Counter(pushed, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = seconds / bound_seconds;
  }
};

bool ready(benchmark::State& state, TimedDeck& deck) {
  const auto& compiled = configs();
  if (!deck.failure.empty()) state.SkipWithError(deck.failure.c_str());
  else if (!compiled.original) state.SkipWithError(compiled.original.error().render().c_str());
  else if (!compiled.changed) state.SkipWithError(compiled.changed.error().render().c_str());
  else return true;
  return false;
}

void sync_everything(benchmark::State& state) {
  auto& deck = timed_deck();
  if (!ready(state, deck)) return;
  Totals totals;
  for (auto _ : state) {
    link::SyncCache cache;
    auto measured = timed_sync(deck, *configs().original, cache);
    if (!measured) {
      state.SkipWithError(measured.error().render().c_str());
      return;
    }
    totals.add(state, *measured);
  }
  totals.report(state);
}
BENCHMARK(sync_everything)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(bench::iterations(1));

void sync_one_changed_tile(benchmark::State& state) {
  auto& deck = timed_deck();
  if (!ready(state, deck)) return;
  // The card starts with everything in place; each round then flips the first tile's label.
  link::SyncCache cache;
  auto base = timed_sync(deck, *configs().original, cache);
  if (!base) {
    state.SkipWithError(base.error().render().c_str());
    return;
  }
  bool changed = false;
  Totals totals;
  for (auto _ : state) {
    changed = !changed;
    auto measured = timed_sync(deck, changed ? *configs().changed : *configs().original, cache);
    if (!measured) {
      state.SkipWithError(measured.error().render().c_str());
      return;
    }
    totals.add(state, *measured);
  }
  totals.report(state);
}
BENCHMARK(sync_one_changed_tile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::iterations(4));

// The CPU side of one badge redraw, during which the line is idle.
void sync_badge_render(benchmark::State& state) {
  double progress = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(link::render_sync_badge(progress, link::sync_look(std::nullopt, 0)));
    progress = progress >= 1 ? 0 : progress + 0.05;
  }
}
BENCHMARK(sync_badge_render)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korrimand
