// A full 28 KiB firmware update through the virtual deck's bootloader with the link's timing
// emulated at 57600 baud, beside its lower bound: every byte of every command and reply at 10 bits
// a byte (AVR109 is strictly one command, then its reply) plus one turnaround per command.
// Usage: korrimand_bench --benchmark_filter=flash

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "firmware/flash.h"
#include "platform/child_process.h"
#include "ports/virtual_ports.h"
#include "support/built_paths.h"
#include "bench_once.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Only ports opened at this rate are wrapped in a CountingPort below, so the counts and the
// `opened` time cover just the bootloader dialogue; ports opened at any other rate pass through
// uncounted.
constexpr std::uint32_t bootloader_baud = 57600;

// Counts what crosses the bootloader's port; every write is one command.
class CountingPort final : public platform::SerialPort {
 public:
  // The three counters are references into the caller's loop variables, so they must outlive the
  // port.
  CountingPort(std::unique_ptr<platform::SerialPort> inner, std::size_t& sent, std::size_t& received, std::size_t& commands)
      : inner_(std::move(inner)), sent_(sent), received_(received), commands_(commands) {}
  const std::string& name() const override { return inner_->name(); }
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    auto got = inner_->read(into);
    // Bytes are added only when the inner read succeeds; a failed read leaves the count unchanged.
    if (got) received_ += *got;
    return got;
  }
  Result<std::size_t> read_available(std::span<std::uint8_t> into) override {
    auto got = inner_->read_available(into);
    if (got) received_ += *got;
    return got;
  }
  Status write(std::span<const std::uint8_t> bytes) override {
    sent_ += bytes.size();
    // Each write counts as one command before the inner write runs, so a failing write is still
    // counted in both `sent_` and `commands_`.
    ++commands_;
    return inner_->write(bytes);
  }
  Status flush() override { return inner_->flush(); }
  Status set_timeout(std::chrono::milliseconds timeout) override { return inner_->set_timeout(timeout); }
  Status set_dtr(bool on) override { return inner_->set_dtr(on); }

 private:
  std::unique_ptr<platform::SerialPort> inner_;
  std::size_t& sent_;
  std::size_t& received_;
  std::size_t& commands_;
};

// A scratch runtime folder with a virtual deck that emulates the line, gone with the object.
struct TimedDeck {
  // Makes an owner-only `run` folder under `root` and points XDG_RUNTIME_DIR at it before the
  // virtual deck is started with the emulated line rate and turnaround.
  TimedDeck(std::uint32_t line_baud, std::uint32_t turnaround_ms) {
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    auto started = platform::start_child(test::built::virtual_deck,
                                         {"--name", "bench", "--card", (root / "card").string(), "--baud",
                                          std::to_string(line_baud), "--turnaround-ms", std::to_string(turnaround_ms)},
                                         root / "deck.out");
    // If the start fails, `process` stays null, which flash_28k checks before flashing.
    if (started) process = std::move(*started);
    // Polls every 20 ms for up to 5 s for a virtual port named "bench"; on timeout it returns
    // anyway, and the failure shows up later in write_firmware.
    for (auto deadline = Clock::now() + 5s; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      for (const auto& entry : ports::list_virtual_ports([](std::string_view) {})) {
        if (entry.name == "bench") return;
      }
    }
  }
  ~TimedDeck() {
    // The child process goes first, so the deck has stopped before its folder is removed.
    process.reset();
    fs::remove_all(root);
  }
  // The process id in the name keeps the folders of concurrent runs apart.
  fs::path root = fs::temp_directory_path() / fmt::format("korrimand-bench-flash-{}", ::getpid());
  std::unique_ptr<platform::ChildProcess> process;
};

// Arguments: the emulated line rate (0: as fast as the pseudo-terminal goes) and the turnaround.
void flash_28k(benchmark::State& state) {
  const auto line_baud = static_cast<std::uint32_t>(state.range(0));
  const auto turnaround = static_cast<std::uint32_t>(state.range(1));
  TimedDeck deck(line_baud, turnaround);
  if (!deck.process) {
    state.SkipWithError("the virtual deck did not start");
    return;
  }
  FlashImage image{"bench", std::vector<std::uint8_t>(28 * 1024)};
  // A fixed, varied byte pattern: for i = 512, 512 * 131 + 1 = 67073, which truncates to byte 1.
  for (std::size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));

  for (auto _ : state) {
    std::size_t sent = 0, received = 0, commands = 0;
    Clock::time_point opened{}, done{};
    FlashPorts ports = system_flash_ports();
    ports.open = [&](std::string_view name, const platform::SerialSettings& settings)
        -> Result<std::unique_ptr<platform::SerialPort>> {
      auto port = platform::open_serial_port(name, settings);
      // Failed opens and ports at other rates are returned unwrapped; each open at the bootloader
      // rate resets `opened`, so the dialogue is timed from the last such open.
      if (!port || settings.baud != bootloader_baud) return port;
      opened = Clock::now();
      return std::unique_ptr<platform::SerialPort>(new CountingPort(std::move(*port), sent, received, commands));
    };
    const auto started = Clock::now();
    const auto written = write_firmware(ports, image, [&](std::string_view line) {
      if (line.starts_with("done")) done = Clock::now();
    }, deck.root);
    if (!written) {
      state.SkipWithError(written.error().render().c_str());
      return;
    }
    const double dialogue = std::chrono::duration<double>(done - opened).count();
    // Ten bits per byte over the line rate; for example, 30000 bytes at 57600 baud give 300000 /
    // 57600 ≈ 5.21 s. With a rate of 0 the line time is taken as 0.
    const double line = line_baud == 0 ? 0.0 : static_cast<double>(sent + received) * 10.0 / line_baud;
    // Adds one turnaround, converted from milliseconds, per counted command.
    const double bound = line + static_cast<double>(commands) * turnaround / 1000.0;
    state.SetIterationTime(dialogue);
    state.counters["dialogue_s"] = dialogue;
    state.counters["lower_bound_s"] = bound;
    // With rate 0 and turnaround 0 the bound is 0, so no ratio is reported.
    if (bound > 0) state.counters["ratio"] = dialogue / bound;
    state.counters["extra_ms_per_command"] = (dialogue - bound) * 1000.0 / static_cast<double>(commands);
    // Measured from before write_firmware, so this includes everything that precedes the
    // bootloader port being opened.
    state.counters["with_touch_s"] = std::chrono::duration<double>(done - started).count();
    state.counters["bytes"] = static_cast<double>(sent + received);
    state.counters["commands"] = static_cast<double>(commands);
  }
}
// Two runs at the bootloader rate, with and without a 1 ms turnaround, and one with no emulated
// timing.
BENCHMARK(flash_28k)
    ->ArgNames({"baud", "turnaround_ms"})
    ->Args({57600, 0})
    ->Args({57600, 1})
    ->Args({0, 0})
    ->Iterations(bench::iterations(1))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace korrimand
