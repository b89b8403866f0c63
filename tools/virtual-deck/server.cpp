/*
 * Runs one virtual deck: start claims its name through a control channel, boots the deck and plugs
 * in a line registered under the sketch's USB ids, then serve loops until a stop signal. Each pass
 * waits on the control channel, the line and the clients, then reads the line, hands due bytes to
 * the deck or the bootloader, lets the deck run, writes due answers and serves control clients.
 * Bytes in both directions pass through the incoming_ and outgoing_ queues, stamped with due times
 * from LineTiming, so the PC sees the emulated line's delays. A 1200-baud line rate switches to
 * the bootloader, and a finished bootloader boots the sketch again.
 */
#include "server.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "platform/key_input.h"
#include "base/utf8_path.h"
#include "ports/virtual_ports.h"
#include "platform/stop_signals.h"
#include "platform/wait.h"

namespace korrimand::vdeck {
namespace {

using Clock = std::chrono::steady_clock;
// These ids go into the port's registry entry; plug sets the mode from the product id.
constexpr std::uint16_t arduino_vendor = 0x2341;
constexpr std::uint16_t sketch_product = 0x8036;
constexpr std::uint16_t bootloader_product = 0x0036;
// The longest the loop sleeps with nothing due, so the deck's clock (holds, macros) stays fresh.
constexpr std::uint64_t idle_wait_us = 10'000;
// How long the keyboard self-test holds its key: several of the PC's 10 ms looks at the keyboard.
constexpr std::uint64_t test_key_hold_us = 60'000;

}  // namespace

// card_ and log_ are declared before deck_, so they are built before deck_ is given references to
// them; start_ comes last, so the clock counts from construction.
Server::Server(Options options, std::filesystem::path card_root)
    : options_(std::move(options)), card_(std::move(card_root)), log_(options_.name),
      deck_(std::make_unique<Deck>(card_, log_, options_.identity)),
      bootloader_(std::make_unique<Bootloader>(options_.identity.firmware)),
      line_(options_.baud, options_.turnaround_ms), start_(Clock::now()) {
  if (options_.touch_model) deck_->set_touch_model(*options_.touch_model);
}

// Microseconds on the steady clock since construction, so the value never goes backwards.
std::uint64_t Server::now_us() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count());
}

Status Server::start() {
  auto folder = ports::virtual_ports_dir();
  if (!folder) return std::unexpected(folder.error());
  const auto control_path = *folder / (options_.name + ".ctl");
  // A deck already answering on this name's control channel makes start fail before the card
  // folder, control channel or registry entry is touched.
  if (platform::send_request(control_path, "ping", std::chrono::milliseconds(500))) {
    return fail("a virtual deck called {} is already running", options_.name);
  }
  std::error_code error;
  std::filesystem::create_directories(card_.root(), error);
  if (error) return fail("creating the card folder {}: {}", utf8_of(card_.root()), error.message());
  auto control = platform::listen_for_requests(control_path);
  if (!control) return std::unexpected(control.error());
  control_ = std::move(*control);
  deck_->boot(now_ms());
  if (auto plugged = plug(sketch_product); !plugged) return plugged;
  fmt::print("virtual deck {} on {} (card {})\n", options_.name, port_->device(), utf8_of(card_.root()));
  std::fflush(stdout);
  return {};
}

// Each plug opens a new line, so bytes queued for the old one are dropped, and the stalled_
// setting is applied again to the new line.
Status Server::plug(std::uint16_t product) {
  auto port = platform::open_deck_line();
  if (!port) return std::unexpected(port.error());
  port_ = std::move(*port);
  if (auto held = port_->hold_other_side(stalled_); !held) return held;
  incoming_.clear();
  outgoing_.clear();
  entry_hold_.reset();  // a file held open could not be replaced on Windows
  auto registered = ports::register_virtual_port({options_.name, port_->device(), arduino_vendor, product});
  if (!registered) return std::unexpected(registered.error());
  entry_hold_ = std::move(*registered);
  // Any product other than sketch_product counts as the bootloader.
  mode_ = product == sketch_product ? Mode::sketch : Mode::bootloader;
  log_.line(fmt::format("{} on {} ({:04x}:{:04x})", mode_ == Mode::sketch ? "sketch" : "bootloader", port_->device(),
                        arduino_vendor, product));
  return {};
}

void Server::unplug() {
  port_.reset();
  incoming_.clear();
  outgoing_.clear();
  // A failed removal is only logged; the hold is still released and the mode still becomes
  // unplugged.
  if (auto removed = ports::unregister_virtual_port(options_.name); !removed) log_.line(removed.error().render());
  entry_hold_.reset();
  mode_ = Mode::unplugged;
  log_.line("unplugged");
}

Status Server::replug() {
  deck_->boot(now_ms());
  return plug(sketch_product);
}

void Server::enter_bootloader() {
  log_.line("1200-baud touch: restarting into the bootloader");
  port_.reset();  // the sketch's port goes away as the board resets
  bootloader_->enter(now_ms());
  // If the bootloader's port cannot be plugged, the deck ends up unplugged rather than left in a
  // half-open mode.
  if (auto plugged = plug(bootloader_product); !plugged) {
    log_.line(plugged.error().render());
    unplug();
  }
}

void Server::leave_bootloader() {
  // The bootloader's image version is used if it has one; otherwise the configured firmware
  // version is kept.
  const Version version = bootloader_->image_version().value_or(options_.identity.firmware);
  deck_->set_firmware(version);
  port_.reset();
  deck_->boot(now_ms());
  if (auto plugged = plug(sketch_product); !plugged) {
    log_.line(plugged.error().render());
    unplug();
    return;
  }
  log_.line(fmt::format("sketch restarted, firmware {}", format_version(version)));
}

// Drains the line in chunks of up to 512 bytes until a read fails or returns nothing, and gives
// each chunk its own arrival time from the line timing.
void Server::read_port() {
  if (!port_) return;
  std::array<std::uint8_t, 512> chunk{};
  for (;;) {
    auto got = port_->read(chunk);
    if (!got || *got == 0) return;
    const std::uint64_t due = line_.arrival_due(now_us(), *got);
    incoming_.push_back({due, std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got))});
  }
}

void Server::deliver_input() {
  while (!incoming_.empty() && incoming_.front().due_us <= now_us()) {
    const Scheduled input = std::move(incoming_.front());
    incoming_.pop_front();
    // In unplugged mode, due input is dropped; queue_answers then queues nothing.
    if (mode_ == Mode::sketch) {
      deck_->receive(input.bytes, now_ms());
    } else if (mode_ == Mode::bootloader) {
      bootloader_->receive(input.bytes, now_ms());
    }
    // An answer counts from the moment its frame's last byte arrived, not from when this loop woke:
    // the loop's own lateness must not add to the line's emulated time.
    queue_answers(input.due_us);
  }
}

void Server::queue_answers(std::uint64_t since_us) {
  const auto schedule = [&](std::span<const std::uint8_t> bytes) {
    outgoing_.push_back({line_.answer_due(since_us, bytes.size(), slow_ms_), std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  };
  if (mode_ == Mode::sketch) {
    while (auto frame = deck_->next_output()) schedule(frame->view());
  } else if (mode_ == Mode::bootloader) {
    // The bootloader's whole pending output goes out as one scheduled write, and is cleared so it
    // is not sent again.
    if (!bootloader_->output().empty()) schedule(bootloader_->output());
    bootloader_->clear_output();
  }
}

void Server::write_output() {
  while (!outgoing_.empty() && outgoing_.front().due_us <= now_us()) {
    const Scheduled output = std::move(outgoing_.front());
    outgoing_.pop_front();
    // Answers that fall due while no port is open are dropped without a log line.
    if (!port_) continue;
    if (auto written = port_->write(output.bytes); !written) log_.line(fmt::format("answer lost: {}", written.error().render()));
  }
}

void Server::press_test_key() {
  const auto send = [this](bool up) {
    const platform::KeyEvent control{platform::Key::control, 0, up};
    if (auto sent = platform::send_inputs(std::span(&control, 1), "the keyboard self-test pressed"); !sent) {
      log_.line(fmt::format("keyboard self-test: {}", sent.error().render()));
    }
  };
  // A release is handled before a new press, so a press waits until the previous key is up.
  if (test_key_release_us_ && *test_key_release_us_ <= now_us()) {
    send(true);
    test_key_release_us_.reset();
  }
  // Presses once per change of the deck's count, not once per test: if the count goes from 1 to 3
  // during a 60 ms hold, a single further press follows the release.
  if (deck_->hid_tests() != hid_tests_pressed_ && !test_key_release_us_) {
    hid_tests_pressed_ = deck_->hid_tests();
    send(false);
    test_key_release_us_ = now_us() + test_key_hold_us;
  }
}

void Server::run_deck() {
  if (mode_ == Mode::sketch) {
    // The deck ticks on every pass, even without input, so holds and macros fire on time.
    deck_->tick(now_ms());
    queue_answers(now_us());
    press_test_key();
    if (deck_->unplug_requested()) {
      deck_->clear_unplug_request();
      unplug();
    }
  } else if (mode_ == Mode::bootloader) {
    queue_answers(now_us());
    // outgoing_ must be empty first, so the bootloader's last answer is written before
    // leave_bootloader drops its port.
    if (bootloader_->finished(now_ms()) && outgoing_.empty()) leave_bootloader();
  }
}

// Example: nothing queued gives 10000 µs; an outgoing front due in 3000 µs gives 3000; an overdue
// front gives 0, so the wait returns at once.
std::uint64_t Server::next_wait_us() const {
  std::uint64_t wait_us = idle_wait_us;
  const std::uint64_t now = now_us();
  if (test_key_release_us_) wait_us = std::min(wait_us, *test_key_release_us_ > now ? *test_key_release_us_ - now : 0);
  for (const auto* queue : {&incoming_, &outgoing_}) {
    if (!queue->empty()) wait_us = std::min(wait_us, queue->front().due_us > now ? queue->front().due_us - now : 0);
  }
  return wait_us;
}

void Server::serve() {
  while (!platform::stop_requested()) {
    std::vector<const platform::Waitable*> sources = {control_.get(), port_.get()};
    for (const auto& client : clients_) sources.push_back(client.connection.get());
    // Every source is looked at after each wake, so which of them woke it does not matter here.
    if (auto woke = platform::wait_any(sources, std::chrono::microseconds(next_wait_us())); !woke) {
      log_.line(woke.error().render());
    }
    // The check runs before read_port, so after a touch the reads come from the bootloader's new
    // port.
    if (mode_ == Mode::sketch && port_ && port_->line_rate() == 1200) enter_bootloader();
    read_port();
    deliver_input();
    run_deck();
    write_output();
    serve_clients();
  }
}

// Clients and the port are released first, then the registry entry, and the control channel last.
void Server::stop() {
  clients_.clear();
  port_.reset();
  // Only the deck that holds the name's control channel owns its entry: one refused because a deck
  // of that name already runs must leave that deck's entry alone.
  if (control_) {
    if (auto removed = ports::unregister_virtual_port(options_.name); !removed) log_.line(removed.error().render());
  }
  entry_hold_.reset();
  control_.reset();
}

}  // namespace korrimand::vdeck
