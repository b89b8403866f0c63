// korrimand-virtual-deck: the deck in software. This file is its edge: options, the
// pseudo-terminal and its registry entry, the card folder, link timing, the control socket,
// screenshots and the bootloader's re-enumeration. The deck's logic is src/vdeck.

#include <stb_image_write.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "home/data_dir.h"
#include "base/error.h"
#include "base/text.h"
#include "folder_card.h"
#include "platform/control_socket.h"
#include "platform/pty.h"
#include "platform/system.h"
#include "platform/virtual_ports.h"
#include "vdeck/bootloader.h"
#include "vdeck/deck.h"

namespace korrimand::vdeck {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t arduino_vendor = 0x2341;
constexpr std::uint16_t sketch_product = 0x8036;
constexpr std::uint16_t bootloader_product = 0x0036;
constexpr std::size_t kept_log_lines = 200;

constexpr std::string_view usage_text = R"(usage:
  korrimand-virtual-deck [options]           serve a virtual deck until SIGINT or SIGTERM
  korrimand-virtual-deck ctl NAME COMMAND    control a running one

options:
  --name NAME            registry name (default vdeck): NAME.port and NAME.ctl in the runtime folder
  --card DIR             the card folder (default: virtual-deck/NAME in the data folder)
  --panel-id ID          panel controller id reported in HELLO_ACK (default 0x9341)
  --panel-size WxH       panel size (default 320x240)
  --free-ram N           free RAM reported (default 1100)
  --firmware X.Y.Z       firmware version it starts with (default 0.2.1)
  --unit-id HEX          stored unit id (default none: FFFFFFFF)
  --protocol N           protocol version reported (default 3)
  --baud N               emulate the line rate in both directions (default off)
  --turnaround-ms N      emulate this delay before every answer (default 0)

commands:
  tap N | hold N | release | touch X Y | screenshot FILE.png | state | log | unplug | replug | ping
  fault drop N | corrupt N | nak PATH [open|write|close|delete] | ignore-hello [on|off]
        | unplug-after N | slow MS | block-size N|none | corrupt-read ADDR | clear
        (block-size: what the bootloader's "b" reports, none: "N"; corrupt-read: that flash byte
        reads back with every bit flipped)
)";

struct Options {
  std::string name = "vdeck";
  std::optional<std::filesystem::path> card;
  DeckIdentity identity;
  std::uint32_t baud = 0;
  std::uint32_t turnaround_ms = 0;
};

template <typename Number>
Result<Number> parse_number(std::string_view text, std::string_view what, int base = 10) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > std::numeric_limits<Number>::max()) {
    return fail("{} must be a number up to {}, not \"{}\"", what, std::numeric_limits<Number>::max(), text);
  }
  return static_cast<Number>(value);
}

Result<FirmwareVersion> parse_version(std::string_view text) {
  std::array<std::uint8_t, 3> parts{};
  std::size_t index = 0;
  for (std::string_view rest = text; index < 3; ++index) {
    const auto dot = rest.find('.');
    auto part = parse_number<std::uint8_t>(rest.substr(0, dot), "a version part");
    if (!part || (index < 2) == (dot == std::string_view::npos)) return fail("firmware version must be X.Y.Z, not \"{}\"", text);
    parts[index] = *part;
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  }
  return FirmwareVersion{parts[0], parts[1], parts[2]};
}

Result<Options> parse_options(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    if (i + 1 >= args.size()) return fail("{} needs a value (or unknown option)\n{}", flag, usage_text);
    const std::string_view value = args[++i];
    Status status;
    auto set = [&status](auto parsed, auto& field) {
      if (parsed) field = *parsed;
      else status = std::unexpected(parsed.error());
    };
    if (flag == "--name") options.name = std::string(value);
    else if (flag == "--card") options.card = std::filesystem::absolute(std::filesystem::path(std::string(value)));
    else if (flag == "--panel-id") set(parse_number<std::uint16_t>(value, "--panel-id", 16), options.identity.panel_id);
    else if (flag == "--free-ram") set(parse_number<std::uint16_t>(value, "--free-ram"), options.identity.free_ram);
    else if (flag == "--firmware") set(parse_version(value), options.identity.firmware);
    else if (flag == "--unit-id") set(parse_number<std::uint32_t>(value, "--unit-id", 16), options.identity.unit_id);
    else if (flag == "--protocol") set(parse_number<std::uint8_t>(value, "--protocol"), options.identity.protocol);
    else if (flag == "--baud") set(parse_number<std::uint32_t>(value, "--baud"), options.baud);
    else if (flag == "--turnaround-ms") set(parse_number<std::uint32_t>(value, "--turnaround-ms"), options.turnaround_ms);
    else if (flag == "--panel-size") {
      const auto x = value.find('x');
      auto w = parse_number<std::uint16_t>(value.substr(0, x), "--panel-size width");
      auto h = parse_number<std::uint16_t>(x == std::string_view::npos ? std::string_view{} : value.substr(x + 1), "--panel-size height");
      if (!w || !h) return fail("--panel-size must be WxH, such as 320x240");
      options.identity.width = *w;
      options.identity.height = *h;
    } else {
      return fail("unknown option {}\n{}", flag, usage_text);
    }
    if (!status) return std::unexpected(status.error());
  }
  if (!platform::valid_port_name(options.name)) return fail("{} is not a usable name (letters, digits, - _ .)", options.name);
  return options;
}

std::string version_text(FirmwareVersion v) { return fmt::format("{}.{}.{}", v.major, v.minor, v.patch); }

std::string hex565(Rgb565 colour) { return fmt::format("0x{:04X}", colour); }

Status write_png(const Framebuffer& screen, const std::filesystem::path& path) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(screen.pixels.size() * 3);
  for (const Rgb565 pixel : screen.pixels) {
    const unsigned r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
    rgb.push_back(static_cast<std::uint8_t>((r << 3) | (r >> 2)));
    rgb.push_back(static_cast<std::uint8_t>((g << 2) | (g >> 4)));
    rgb.push_back(static_cast<std::uint8_t>((b << 3) | (b >> 2)));
  }
  if (stbi_write_png(path.c_str(), screen_width, screen_height, 3, rgb.data(), screen_width * 3) == 0) {
    return fail("could not write {}", path.string());
  }
  return {};
}

// Log lines go to standard error and are kept for the `log` command.
class EdgeLog final : public DeckLog {
 public:
  explicit EdgeLog(std::string name) : name_(std::move(name)) {}
  void line(std::string_view text) override {
    const auto now = platform::local_time_now();
    fmt::print(stderr, "{:02}:{:02}:{:02} {}: {}\n", now.hour, now.minute, now.second, name_, text);
    std::fflush(stderr);
    lines_.emplace_back(text);
    if (lines_.size() > kept_log_lines) lines_.pop_front();
  }
  [[nodiscard]] const std::deque<std::string>& lines() const { return lines_; }

 private:
  std::string name_;
  std::deque<std::string> lines_;
};

// Bytes with the moment they are due (microseconds on the server's clock).
struct Scheduled {
  std::uint64_t due_us = 0;
  std::vector<std::uint8_t> bytes;
};

// A control connection, with an answer that may wait for the deck (a hold answers once it fired).
struct Client {
  std::unique_ptr<platform::ControlConnection> connection;
  std::uint64_t accepted_us = 0;
  std::optional<std::uint64_t> answer_at_us;
  std::string answer;
};

class Server {
 public:
  Server(Options options, std::filesystem::path card_root)
      : options_(std::move(options)), card_(std::move(card_root)), log_(options_.name),
        deck_(std::make_unique<Deck>(card_, log_, options_.identity)),
        bootloader_(std::make_unique<Bootloader>(options_.identity.firmware)), start_(Clock::now()) {}

  Status start();
  void serve();
  void stop();

 private:
  enum class Mode { sketch, bootloader, unplugged };

  [[nodiscard]] std::uint64_t now_us() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count());
  }
  [[nodiscard]] std::uint64_t now_ms() const { return now_us() / 1000; }

  Status plug(std::uint16_t product);
  void unplug();
  void enter_bootloader();
  void leave_bootloader();
  void read_port();
  void deliver_input();
  void queue_answers(std::uint64_t since_us);
  void schedule_output(std::span<const std::uint8_t> bytes, std::uint64_t since_us);
  void write_output();
  void serve_clients();
  std::string run_command(const std::string& line, Client& client);
  std::string fault_command(const std::vector<std::string_view>& words);
  std::string state_json() const;
  [[nodiscard]] std::uint64_t line_time_us(std::size_t bytes) const {
    return options_.baud == 0 ? 0 : bytes * 10'000'000ULL / options_.baud;
  }

  Options options_;
  FolderCard card_;
  EdgeLog log_;
  std::unique_ptr<Deck> deck_;
  std::unique_ptr<Bootloader> bootloader_;
  Clock::time_point start_;
  Mode mode_ = Mode::unplugged;
  std::unique_ptr<platform::PseudoTerminal> port_;
  std::unique_ptr<platform::ControlServer> control_;
  std::vector<Client> clients_;
  std::deque<Scheduled> incoming_;
  std::deque<Scheduled> outgoing_;
  std::uint64_t line_in_free_us_ = 0;
  std::uint64_t line_out_free_us_ = 0;
  std::uint32_t slow_ms_ = 0;
};

Status Server::start() {
  auto folder = platform::virtual_ports_dir();
  if (!folder) return std::unexpected(folder.error());
  const auto control_path = *folder / (options_.name + ".ctl");
  if (platform::control_request(control_path, "ping", std::chrono::milliseconds(500))) {
    return fail("a virtual deck called {} is already running", options_.name);
  }
  std::error_code error;
  std::filesystem::create_directories(card_.root(), error);
  if (error) return fail("creating the card folder {}: {}", card_.root().string(), error.message());
  auto control = platform::listen_control(control_path);
  if (!control) return std::unexpected(control.error());
  control_ = std::move(*control);
  deck_->boot(now_ms());
  if (auto plugged = plug(sketch_product); !plugged) return plugged;
  fmt::print("virtual deck {} on {} (card {})\n", options_.name, port_->device(), card_.root().string());
  std::fflush(stdout);
  return {};
}

Status Server::plug(std::uint16_t product) {
  auto port = platform::open_pseudo_terminal();
  if (!port) return std::unexpected(port.error());
  port_ = std::move(*port);
  incoming_.clear();
  outgoing_.clear();
  if (auto registered = platform::register_virtual_port({options_.name, port_->device(), arduino_vendor, product}); !registered) {
    return registered;
  }
  mode_ = product == sketch_product ? Mode::sketch : Mode::bootloader;
  log_.line(fmt::format("{} on {} ({:04x}:{:04x})", mode_ == Mode::sketch ? "sketch" : "bootloader", port_->device(),
                        arduino_vendor, product));
  return {};
}

void Server::unplug() {
  port_.reset();
  incoming_.clear();
  outgoing_.clear();
  if (auto removed = platform::unregister_virtual_port(options_.name); !removed) log_.line(removed.error().render());
  mode_ = Mode::unplugged;
  log_.line("unplugged");
}

void Server::enter_bootloader() {
  log_.line("1200-baud touch: restarting into the bootloader");
  port_.reset();  // the sketch's port goes away as the board resets
  bootloader_->enter(now_ms());
  if (auto plugged = plug(bootloader_product); !plugged) {
    log_.line(plugged.error().render());
    unplug();
  }
}

void Server::leave_bootloader() {
  const FirmwareVersion version = bootloader_->image_version().value_or(options_.identity.firmware);
  deck_->set_firmware(version);
  port_.reset();
  deck_->boot(now_ms());
  if (auto plugged = plug(sketch_product); !plugged) {
    log_.line(plugged.error().render());
    unplug();
    return;
  }
  log_.line(fmt::format("sketch restarted, firmware {}", version_text(version)));
}

void Server::read_port() {
  if (!port_) return;
  std::array<std::uint8_t, 512> chunk{};
  for (;;) {
    auto got = port_->read(chunk);
    if (!got || *got == 0) return;
    const std::uint64_t now = now_us();
    std::uint64_t due = now;
    if (options_.baud != 0) {
      line_in_free_us_ = std::max(line_in_free_us_, now) + line_time_us(*got);
      due = line_in_free_us_;
    }
    incoming_.push_back({due, std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got))});
  }
}

void Server::deliver_input() {
  while (!incoming_.empty() && incoming_.front().due_us <= now_us()) {
    const Scheduled input = std::move(incoming_.front());
    incoming_.pop_front();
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
  if (mode_ == Mode::sketch) {
    while (auto frame = deck_->next_output()) schedule_output(frame->view(), since_us);
  } else if (mode_ == Mode::bootloader) {
    if (!bootloader_->output().empty()) schedule_output(bootloader_->output(), since_us);
    bootloader_->clear_output();
  }
}

void Server::schedule_output(std::span<const std::uint8_t> bytes, std::uint64_t since_us) {
  std::uint64_t due = since_us + std::uint64_t{slow_ms_} * 1000;
  if (options_.baud != 0 || options_.turnaround_ms != 0) {
    due += std::uint64_t{options_.turnaround_ms} * 1000;
    due = std::max(due, line_out_free_us_) + line_time_us(bytes.size());
    line_out_free_us_ = due;
  }
  outgoing_.push_back({due, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

void Server::write_output() {
  while (!outgoing_.empty() && outgoing_.front().due_us <= now_us()) {
    const Scheduled output = std::move(outgoing_.front());
    outgoing_.pop_front();
    if (!port_) continue;
    if (auto written = port_->write(output.bytes); !written) log_.line(fmt::format("answer lost: {}", written.error().render()));
  }
}

void Server::serve() {
  while (!platform::stop_requested()) {
    std::vector<int> handles = {control_->wait_handle()};
    if (port_) handles.push_back(port_->wait_handle());
    for (const auto& client : clients_) handles.push_back(client.connection->wait_handle());
    std::uint64_t wait_us = 10'000;
    for (const auto* queue : {&incoming_, &outgoing_}) {
      if (!queue->empty()) wait_us = std::min(wait_us, queue->front().due_us > now_us() ? queue->front().due_us - now_us() : 0);
    }
    platform::wait_for_input(handles, std::chrono::microseconds(wait_us));

    if (mode_ == Mode::sketch && port_ && port_->line_rate() == 1200) enter_bootloader();
    read_port();
    deliver_input();
    if (mode_ == Mode::sketch) {
      deck_->tick(now_ms());
      queue_answers(now_us());
      if (deck_->unplug_requested()) {
        deck_->clear_unplug_request();
        unplug();
      }
    } else if (mode_ == Mode::bootloader) {
      queue_answers(now_us());
      if (bootloader_->finished(now_ms()) && outgoing_.empty()) leave_bootloader();
    }
    write_output();
    serve_clients();
  }
}

void Server::stop() {
  clients_.clear();
  port_.reset();
  // Only the deck that holds the name's control socket owns its entry: one refused because a deck
  // of that name already runs must leave that deck's entry alone.
  if (control_) {
    if (auto removed = platform::unregister_virtual_port(options_.name); !removed) log_.line(removed.error().render());
  }
  control_.reset();
}

void Server::serve_clients() {
  for (;;) {
    auto accepted = control_->accept();
    if (!accepted || !*accepted) break;
    clients_.push_back(Client{std::move(*accepted), now_us(), std::nullopt, {}});
  }
  for (auto& client : clients_) {
    if (client.answer_at_us) continue;
    auto request = client.connection->read_request();
    if (!request) {
      client.answer_at_us = 0;
      client.answer = fmt::format("error: {}\n", request.error().render());
    } else if (*request) {
      client.answer = run_command(std::string(trim(**request)), client);
      if (!client.answer_at_us) client.answer_at_us = 0;
    } else if (now_us() > client.accepted_us + 5'000'000) {
      client.answer_at_us = 0;
      client.answer = "error: no request line\n";
    }
  }
  std::erase_if(clients_, [this](Client& client) {
    if (!client.answer_at_us || *client.answer_at_us > now_us()) return false;
    (void)client.connection->answer(client.answer);
    return true;
  });
}

std::string Server::run_command(const std::string& line, Client& client) {
  const auto words = split_words(line);
  if (words.empty()) return "error: empty request\n";
  const std::string_view verb = words[0];
  const auto slot_argument = [&]() -> Result<int> {
    if (words.size() != 2) return fail("{} needs a slot number", verb);
    return parse_number<std::uint8_t>(words[1], "the slot");
  };
  const bool sketch_running = mode_ == Mode::sketch;
  if (verb == "ping") return "ok\n";
  if (verb == "state") return state_json() + "\n";
  if (verb == "log") {
    std::string text;
    for (const auto& entry : log_.lines()) text += entry + "\n";
    return text;
  }
  if (verb == "unplug") {
    if (mode_ == Mode::unplugged) return "error: already unplugged\n";
    unplug();
    return "ok\n";
  }
  if (verb == "replug") {
    if (mode_ != Mode::unplugged) return "error: still plugged in\n";
    deck_->boot(now_ms());
    if (auto plugged = plug(sketch_product); !plugged) return fmt::format("error: {}\n", plugged.error().render());
    return "ok\n";
  }
  if (verb == "screenshot") {
    // The rest of the line is the file name: a folder's name may hold spaces.
    const std::string file(trim(std::string_view(line).substr(verb.size())));
    if (file.empty()) return "error: screenshot needs a file name\n";
    if (auto written = write_png(deck_->screen(), std::filesystem::path(file)); !written) {
      return fmt::format("error: {}\n", written.error().render());
    }
    return fmt::format("ok {}\n", file);
  }
  if (verb == "fault") return fault_command(words);
  if (!sketch_running) return "error: the sketch is not running\n";
  if (verb == "tap" || verb == "hold") {
    auto slot = slot_argument();
    if (!slot) return fmt::format("error: {}\n", slot.error().render());
    deck_->touch_down(*slot, now_ms());
    if (verb == "tap") {
      deck_->touch_up(now_ms());
      return "ok\n";
    }
    // Answer once the hold has fired, so a script's next command sees its effect.
    client.answer_at_us = now_us() + (Deck::hold_threshold_ms + 30) * 1000ULL;
    return "ok\n";
  }
  if (verb == "release") {
    deck_->touch_up(now_ms());
    return "ok\n";
  }
  if (verb == "touch") {
    if (words.size() != 3) return "error: touch needs X and Y\n";
    auto x = parse_number<std::uint16_t>(words[1], "X");
    auto y = parse_number<std::uint16_t>(words[2], "Y");
    if (!x || !y) return "error: touch needs X and Y as numbers\n";
    deck_->tap_at(*x, *y, now_ms());
    return "ok\n";
  }
  return fmt::format("error: unknown command {}\n", verb);
}

std::string Server::fault_command(const std::vector<std::string_view>& words) {
  Faults& faults = deck_->faults();
  const std::string_view which = words.size() > 1 ? words[1] : std::string_view{};
  const auto number = [&]() -> Result<std::uint32_t> {
    if (words.size() != 3) return fail("fault {} needs a number", which);
    return parse_number<std::uint32_t>(words[2], "the count");
  };
  std::uint32_t* counter = nullptr;
  if (which == "drop") counter = &faults.drop_every;
  else if (which == "corrupt") counter = &faults.corrupt_frame;
  else if (which == "unplug-after") counter = &faults.unplug_after;
  else if (which == "slow") counter = &slow_ms_;
  if (counter != nullptr) {
    auto value = number();
    if (!value) return fmt::format("error: {}\n", value.error().render());
    *counter = *value;
    deck_->reset_fault_counters();
    return "ok\n";
  }
  if (which == "ignore-hello") {
    faults.ignore_hello = words.size() < 3 || words[2] == "on";
    return "ok\n";
  }
  if (which == "nak") {
    if (words.size() < 3 || words.size() > 4 || words[2].size() > faults.nak_path.size()) return "error: fault nak needs a card path\n";
    const std::string_view stage = words.size() == 4 ? words[3] : "open";
    if (stage == "open") faults.nak_stage = NakStage::open;
    else if (stage == "write") faults.nak_stage = NakStage::write;
    else if (stage == "close") faults.nak_stage = NakStage::close;
    else if (stage == "delete") faults.nak_stage = NakStage::remove;
    else return "error: the stage is open, write, close or delete\n";
    std::copy(words[2].begin(), words[2].end(), faults.nak_path.begin());
    faults.nak_path_length = static_cast<std::uint8_t>(words[2].size());
    faults.nak_active = true;
    return "ok\n";
  }
  if (which == "block-size" && words.size() == 3) {
    if (words[2] == "none") {
      bootloader_->faults().block_size = std::nullopt;
      return "ok\n";
    }
    auto size = parse_number<std::uint16_t>(words[2], "the block size");
    if (!size) return fmt::format("error: {}\n", size.error().render());
    bootloader_->faults().block_size = *size;
    return "ok\n";
  }
  if (which == "corrupt-read" && words.size() == 3) {
    auto address = parse_number<std::uint32_t>(words[2], "the address", 16);
    if (!address) return fmt::format("error: {}\n", address.error().render());
    bootloader_->faults().corrupt_read = *address;
    return "ok\n";
  }
  if (which == "clear") {
    faults = Faults{};
    bootloader_->faults() = BootloaderFaults{Bootloader::page_size, std::nullopt};
    slow_ms_ = 0;
    return "ok\n";
  }
  return "error: fault drop N | corrupt N | nak PATH [stage] | ignore-hello [on|off] | unplug-after N | slow MS | "
         "block-size N|none | corrupt-read ADDR | clear\n";
}

std::string Server::state_json() const {
  using nlohmann::ordered_json;
  ordered_json state;
  state["name"] = options_.name;
  state["mode"] = mode_ == Mode::sketch ? "sketch" : mode_ == Mode::bootloader ? "bootloader" : "unplugged";
  state["port"] = port_ ? port_->device() : "";
  const auto& deck = *deck_;
  state["firmware"] = version_text(deck.identity().firmware);
  state["unit_id"] = fmt::format("{:08X}", deck.identity().unit_id);
  if (const auto& config = deck.config()) {
    ordered_json profiles = ordered_json::array();
    for (std::size_t i = 0; i < config->profile_count; ++i) {
      profiles.push_back({{"name", std::string(config->profiles[i].name_text())}, {"pages", config->profiles[i].page_count}});
    }
    state["config"] = {{"grid", fmt::format("{}x{}", config->cols, config->rows)}, {"profiles", profiles}};
    state["profile"] = *deck.profile();
    state["page"] = deck.page();
  } else {
    state["config"] = nullptr;
    state["profile"] = nullptr;
    state["page"] = nullptr;
  }
  if (auto armed = deck.armed_slot()) {
    state["armed"] = {{"slot", *armed}, {"hold", deck.armed_hold()}};
  } else {
    state["armed"] = nullptr;
  }
  ordered_json typed = ordered_json::array();
  for (std::size_t i = 0; i < deck.typed().size(); ++i) typed.push_back({{"keys", describe(deck.typed().at(i))}, {"ms", deck.typed().at(i).at_ms}});
  state["typed"] = typed;
  ordered_json presses = ordered_json::array();
  for (std::size_t i = 0; i < deck.press_count(); ++i) {
    presses.push_back({{"slot", deck.press(i).slot}, {"hold", deck.press(i).hold}, {"action", deck.press(i).action}});
  }
  state["presses"] = presses;
  ordered_json files = ordered_json::array();
  for (const auto& file : card_.list()) files.push_back({{"path", file.path}, {"size", file.size}, {"crc32", file.crc32}});
  state["files"] = files;
  if (const auto& strip = deck.strip()) {
    ordered_json readings = ordered_json::array();
    for (const auto& reading : strip->readings) {
      readings.push_back({{"code", std::string(1, reading.code)},
                          {"bar", reading.bar == link::strip_no_bar ? ordered_json(nullptr) : ordered_json(reading.bar)},
                          {"text", std::string(reading.text.data(), reading.text.size())}});
    }
    state["strip"] = {{"readings", readings}, {"time", fmt::format("{:02}:{:02}", strip->hour, strip->minute)},
                      {"pinned", strip->pinned}, {"date", std::string(strip->date_text())}, {"title", std::string(strip->title_text())}};
  } else {
    state["strip"] = nullptr;
  }
  ordered_json palette = ordered_json::array();
  for (const Rgb565 colour : deck.palette().colours) palette.push_back(hex565(colour));
  state["palette"] = palette;
  state["calibrating"] = deck.calibrating();
  if (const auto& cal = deck.calibration()) {
    state["calibration"] = {cal->x_origin, cal->x_multiplier, cal->y_origin, cal->y_multiplier};
  } else {
    state["calibration"] = nullptr;
  }
  state["received"] = {{"skipped_bytes", deck.decoder_counts().skipped_bytes}, {"bad_crc", deck.decoder_counts().bad_crc},
                       {"oversized", deck.decoder_counts().oversized}};
  // Lossy text (a title folded badly by a test) must not make the whole answer unreadable.
  return state.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

int run_server(const std::vector<std::string_view>& args) {
  auto options = parse_options(args);
  if (!options) {
    fmt::print(stderr, "korrimand-virtual-deck: {}\n", options.error().render());
    return 2;
  }
  const auto card_root = options->card.value_or(data_dir() / "virtual-deck" / options->name);
  platform::catch_stop_signals();
  Server server(std::move(*options), card_root);
  if (auto started = server.start(); !started) {
    fmt::print(stderr, "korrimand-virtual-deck: {}\n", started.error().render());
    server.stop();
    return 1;
  }
  server.serve();
  server.stop();
  return 0;
}

int run_control(const std::vector<std::string_view>& args) {
  if (args.size() < 2) {
    fmt::print(stderr, "{}", usage_text);
    return 2;
  }
  auto folder = platform::virtual_ports_dir();
  if (!folder) {
    fmt::print(stderr, "korrimand-virtual-deck: {}\n", folder.error().render());
    return 1;
  }
  std::string request;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string word(args[i]);
    // The deck runs elsewhere: a relative screenshot path means the caller's folder.
    if (i == 2 && args[1] == "screenshot") word = std::filesystem::absolute(word).string();
    request += (i > 1 ? " " : "") + word;
  }
  auto answer = platform::control_request(*folder / (std::string(args[0]) + ".ctl"), request, std::chrono::seconds(5));
  if (!answer) {
    fmt::print(stderr, "korrimand-virtual-deck: no virtual deck called {} answered: {}\n", args[0], answer.error().render());
    return 1;
  }
  std::fwrite(answer->data(), 1, answer->size(), answer->starts_with("error:") ? stderr : stdout);
  return answer->starts_with("error:") ? 1 : 0;
}

}  // namespace
}  // namespace korrimand::vdeck

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    fmt::print("{}", korrimand::vdeck::usage_text);
    return 0;
  }
  if (!args.empty() && args[0] == "ctl") return korrimand::vdeck::run_control({args.begin() + 1, args.end()});
  return korrimand::vdeck::run_server(args);
}
