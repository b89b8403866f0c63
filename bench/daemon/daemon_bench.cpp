// The daemon's reaction times, with `korrimand run` started by the benchmark.
//
// From a hand-off request to the first frame of the sync it asks for: a "sync" request is posted to a
// running `korrimand run` as the command line posts it, and the time runs until the first frame of
// the sync, its greeting, arrives on the line (the daemon wakes, reloads its settings, compiles the
// profiles and starts writing). The deck is the virtual deck's own model served in this process on a
// pseudo-terminal, so the frame's arrival and the request's departure are read on one clock.
// Every sync is an incremental one of the unchanged starter profiles; each iteration waits until the
// daemon has shown the profile again, so no tick is still busy when the next request leaves.
//
// From a press on the deck to its action's first effect: a "launch" tile's program running, and a
// "text" tile's first key reaching a window on an X display of the benchmark's own (Xvfb).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>

#include "handoff/handoff_message.h"
#include "link/frame.h"
#include "link/frame_format.h"
#include "platform/child_process.h"
#include "platform/daemon_channel.h"
#include "platform/files.h"
#include "platform/held_file.h"
#include "platform/deck_line.h"
#include "ports/virtual_ports.h"
#include "support/built_paths.h"
#include "support/key_recorder_posix.h"
#include "support/memory_card.h"
#include "support/process.h"
#include "support/scoped_runtime.h"
#include "support/x_display_posix.h"
#include "vdeck/deck.h"
#include "bench_once.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class QuietLog final : public vdeck::DeckLog {
 public:
  void line(std::string_view) override {}
};

struct SeenFrame {
  std::uint8_t type = 0;
  Clock::time_point at;
};

// The deck model on a pseudo-terminal registered as a deck's port, served by a thread of its own,
// with every frame the PC sends noted with its moment of arrival.
class ServedDeck {
 public:
  ServedDeck() {
    auto pty = platform::open_deck_line();
    if (!pty) throw std::runtime_error(pty.error().render());
    pty_ = std::move(*pty);
    const ports::VirtualPortEntry entry{"latency", pty_->device(), 0x2341, 0x8036};
    auto registered = ports::register_virtual_port(entry);
    if (!registered) throw std::runtime_error(registered.error().render());
    // The entry counts only while its writer holds it: discovery removes an unheld one as stale.
    entry_hold_ = std::move(*registered);
    deck_.boot(now_ms());
    server_ = std::jthread([this](std::stop_token stop) { serve(stop); });
  }

  // Touches slot `slot` of the page shown (done by the serving thread, which owns the deck).
  void tap(int slot) {
    std::lock_guard lock(mutex_);
    taps_.push_back(slot);
  }

  // When the last PRESS was written to the line.
  std::optional<Clock::time_point> last_press_sent() {
    std::lock_guard lock(mutex_);
    return last_press_sent_;
  }

  std::size_t frames_seen() {
    std::lock_guard lock(mutex_);
    return seen_.size();
  }

  // The first frame after the first `skip` ones that `wanted` accepts, once it has arrived.
  template <typename Wanted>
  std::optional<SeenFrame> wait_for(std::size_t skip, Wanted wanted, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<SeenFrame> found;
    arrived_.wait_for(lock, limit, [&] {
      for (std::size_t i = skip; i < seen_.size(); ++i) {
        if (wanted(seen_[i].type)) {
          found = seen_[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  static std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
  }

  void serve(std::stop_token stop) {
    std::array<std::uint8_t, 4096> buffer{};
    const std::array<const platform::Waitable*, 1> line{pty_.get()};
    while (!stop.stop_requested()) {
      (void)platform::wait_any(line, 5ms);
      auto got = pty_->read(buffer);
      if (!got) break;
      const auto arrived = Clock::now();
      const std::span<const std::uint8_t> bytes(buffer.data(), *got);
      note_frames(bytes, arrived);
      deck_.receive(bytes, now_ms());
      touch_waiting_slots();
      deck_.tick(now_ms());
      while (auto frame = deck_.next_output()) send(*frame);
    }
  }

  void touch_waiting_slots() {
    std::vector<int> slots;
    {
      std::lock_guard lock(mutex_);
      slots.swap(taps_);
    }
    for (const int slot : slots) {
      deck_.touch_down(slot, now_ms());
      deck_.touch_up(now_ms());
    }
  }

  void send(const vdeck::OutgoingFrame& frame) {
    (void)pty_->write(frame.view());
    constexpr std::size_t type_at = 2;  // after the two start bytes
    if (frame.size > type_at && frame.bytes[type_at] == static_cast<std::uint8_t>(link::FrameType::press)) {
      std::lock_guard lock(mutex_);
      last_press_sent_ = Clock::now();
    }
  }

  void note_frames(std::span<const std::uint8_t> bytes, Clock::time_point arrived) {
    decoder_.feed(bytes);
    std::lock_guard lock(mutex_);
    while (auto frame = decoder_.next()) seen_.push_back({frame->type, arrived});
    arrived_.notify_all();
  }

  test::MemoryCard card_;
  QuietLog log_;
  vdeck::Deck deck_{card_, log_, vdeck::DeckIdentity{}};
  std::unique_ptr<platform::DeckLine> pty_;
  std::unique_ptr<platform::FileHold> entry_hold_;
  link::FrameDecoder decoder_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<SeenFrame> seen_;
  std::vector<int> taps_;
  std::optional<Clock::time_point> last_press_sent_;
  std::jthread server_;
};

bool is_status(std::uint8_t type) { return type == static_cast<std::uint8_t>(link::FrameType::strip); }
bool is_show(std::uint8_t type) { return type == static_cast<std::uint8_t>(link::FrameType::show); }

// `korrimand run` on the served deck, connected and with the profiles synced to its card; nothing,
// with the benchmark marked as failed, when it does not get there.
std::unique_ptr<platform::ChildProcess> start_synced_daemon(benchmark::State& state, ServedDeck& deck,
                                                            const std::filesystem::path& folder) {
  auto daemon = platform::start_child(test::built::product_program, {"run"}, folder / "daemon.log");
  if (!daemon) {
    state.SkipWithError(daemon.error().render().c_str());
    return nullptr;
  }
  const handoff::Message sync = handoff::NamedRequest{std::string(handoff::sync_request)};
  const auto settle = [&](std::size_t from) { return deck.wait_for(from, is_show, 120s).has_value(); };
  if (!settle(0) || !platform::send_to_daemon(sync, Clock::now() + handoff::answer_limit) ||
      !settle(deck.frames_seen())) {
    const auto said = test::slurp(folder / "daemon.log").value_or("");
    const auto error = "the daemon did not connect or sync; its log ends:\n" + said.substr(said.size() - std::min<std::size_t>(said.size(), 2000));
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return std::move(*daemon);
}

// The median and the 99th percentile of the samples, in milliseconds, as the benchmark's counters.
void report_percentiles(benchmark::State& state, std::vector<double> samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
  state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

void BM_HandoffToFirstSyncFrame(benchmark::State& state) {
  test::ScopedRuntimeDir runtime;
  test::ScratchDir data;
  ::setenv("APPDATA", data.path().c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);  // no tray: the bench measures the loop, not the desktop
  ::setenv("DISPLAY", "", 1);
  ServedDeck deck;
  // A first sync writes the card, so the measured ones are the everyday kind.
  const auto daemon = start_synced_daemon(state, deck, data.path());
  if (!daemon) return;
  const auto post_sync = [] {
    const handoff::Message sync = handoff::NamedRequest{std::string(handoff::sync_request)};
    return platform::send_to_daemon(sync, Clock::now() + handoff::answer_limit);
  };
  const auto settle = [&](std::size_t from) { return deck.wait_for(from, is_show, 120s).has_value(); };
  for (auto _ : state) {
    const auto mark = deck.frames_seen();
    const auto posted = Clock::now();
    auto sent = post_sync();
    const auto first = deck.wait_for(mark, [](std::uint8_t type) { return !is_status(type); }, 10s);
    if (!sent || !first) {
      state.SkipWithError("no sync frame after the request");
      break;
    }
    if (first->type != static_cast<std::uint8_t>(link::FrameType::hello)) {
      state.SkipWithError("the first frame after the request was not the sync's greeting");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(first->at - posted).count());
    if (!settle(mark)) {
      state.SkipWithError("the daemon did not finish the sync");
      break;
    }
  }
  daemon->terminate();
  (void)daemon->wait(5s);
}
BENCHMARK(BM_HandoffToFirstSyncFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(20));

// From a PRESS on the line to the program its tile launches running: CALC on the starter profile's
// second page starts "calc.exe", here a shell script on the daemon's PATH that creates a file. The
// time ends when the benchmark sees the file, so it holds the program's own start and the shell's
// as well as the daemon's wake, lookup and spawn: an upper bound of the press-to-spawn time.
void BM_PressToLaunchedProgram(benchmark::State& state) {
  test::ScopedRuntimeDir runtime;
  test::ScratchDir data;
  const auto bin = data.path() / "bin";
  const auto ran = data.path() / "calc-ran";
  std::filesystem::create_directories(bin);
  {
    std::ofstream script(bin / "calc.exe");
    script << "#!/bin/sh\n: > '" << ran.string() << "'\n";
  }
  std::filesystem::permissions(bin / "calc.exe", std::filesystem::perms::owner_all);
  const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  ::setenv("PATH", path.c_str(), 1);
  ::setenv("APPDATA", data.path().c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
  ::setenv("DISPLAY", "", 1);
  ServedDeck deck;
  const auto daemon = start_synced_daemon(state, deck, data.path());
  if (!daemon) return;
  deck.tap(11);  // MORE >: the deck turns to the page with CALC by itself
  std::this_thread::sleep_for(200ms);
  std::vector<double> samples;
  for (auto _ : state) {
    std::filesystem::remove(ran);
    deck.tap(6);
    const auto limit = Clock::now() + 5s;
    while (!std::filesystem::exists(ran) && Clock::now() < limit) std::this_thread::sleep_for(100us);
    const auto seen = Clock::now();
    const auto pressed = deck.last_press_sent();
    if (!std::filesystem::exists(ran) || !pressed) {
      state.SkipWithError("the tile's program did not run");
      break;
    }
    samples.push_back(std::chrono::duration<double, std::milli>(seen - *pressed).count());
    state.SetIterationTime(samples.back() / 1000);
  }
  report_percentiles(state, std::move(samples));
  daemon->terminate();
  (void)daemon->wait(5s);
}
BENCHMARK(BM_PressToLaunchedProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(200));

// From a PRESS on the line to the first key of the text its tile types: a profile of one "text"
// tile ("ok", keys the keymap has) and a focused window on Xvfb that notes when each key press
// reaches it. The time holds the daemon's wake, lookup and event building, the XTest request, the X
// server's delivery and the recording thread's wake: an upper bound of the press-to-first-event time.
void BM_PressToTypedText(benchmark::State& state) {
  if (!test::xvfb_installed()) {
    state.SkipWithError("Xvfb is needed");
    return;
  }
  test::ScopedRuntimeDir runtime;
  test::ScratchDir data;
  const std::string profile =
      R"({"name": "default", "pages": [[{"label": "TYPE", "tap": {"type": "text", "text": "ok"}}]]})";
  const auto profiles = data.path() / "Korrimand" / "profiles";
  std::filesystem::create_directories(profiles);
  if (!platform::replace_file(profiles / "default.json", profile)) {
    state.SkipWithError("the profile could not be written");
    return;
  }
  const test::VirtualDisplay display;
  if (display.name().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  test::KeyRecorder window(display.name());
  if (!window.connected()) {
    state.SkipWithError("the recording window could not connect");
    return;
  }
  ::setenv("APPDATA", data.path().c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
  ::setenv("DISPLAY", display.name().c_str(), 1);
  ServedDeck deck;
  const auto daemon = start_synced_daemon(state, deck, data.path());
  if (!daemon) return;
  std::vector<double> samples;
  for (auto _ : state) {
    const auto before = window.press_times().size();
    deck.tap(0);
    const auto limit = Clock::now() + 5s;
    // Both keys, so the next press starts from a quiet line.
    while (window.press_times().size() < before + 2 && Clock::now() < limit) std::this_thread::sleep_for(100us);
    const auto presses = window.press_times();
    const auto pressed = deck.last_press_sent();
    if (presses.size() < before + 2 || !pressed) {
      state.SkipWithError("the tile's text did not arrive");
      break;
    }
    samples.push_back(std::chrono::duration<double, std::milli>(presses[before] - *pressed).count());
    state.SetIterationTime(samples.back() / 1000);
  }
  report_percentiles(state, std::move(samples));
  daemon->terminate();
  (void)daemon->wait(5s);
}
BENCHMARK(BM_PressToTypedText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(200));

}  // namespace
}  // namespace korrimand
