// The virtual deck's control channel: one request line per connection (`korrimand-virtual-deck ctl`),
// answered with "ok", the asked-for text, or "error: ...".

#include <fmt/format.h>

#include "base/text.h"
#include "link/frame_format.h"
#include "png_output.h"
#include "server.h"
#include "vdeck/fault_command.h"
#include "vdeck/number_argument.h"
#include "vdeck/options.h"
#include "vdeck/state_json.h"

namespace korrimand::vdeck {
namespace {

// How long, in microseconds (five seconds), a client may stay connected after being accepted
// without sending a complete request line before it is answered "error: no request line".
constexpr std::uint64_t request_limit_us = 5'000'000;

// Every refusal starts with "error:", which the ctl client looks for to choose standard error and
// exit code 1.
std::string error_answer(const Error& error) { return fmt::format("error: {}\n", error.render()); }

std::string answer_of(const Status& status) { return status ? "ok\n" : error_answer(status.error()); }

}  // namespace

// Works in three passes: accept every waiting connection, read at most one request from each
// client not yet given an answer time, then send and drop the clients whose time has come. An
// unset answer_at_us means the request is still awaited, 0 means answer on this pass, and a later
// time defers the answer, as a hold does.
void Server::serve_clients() {
  for (;;) {
    auto accepted = control_->accept();
    // Both an accept error and an empty result end the accept loop; the error itself is dropped.
    if (!accepted || !*accepted) break;
    clients_.push_back(Client{std::move(*accepted), now_us(), std::nullopt, {}});
  }
  for (auto& client : clients_) {
    // A client with an answer time already has its one request, so it is never read again.
    if (client.answer_at_us) continue;
    auto request = client.connection->read_request();
    if (!request) {
      client.answer_at_us = 0;
      client.answer = error_answer(request.error());
    } else if (*request) {
      // run_command may set a later answer time itself; only when it has not is the answer due at
      // once.
      client.answer = run_command(std::string(trim(**request)), client);
      if (!client.answer_at_us) client.answer_at_us = 0;
    } else if (now_us() > client.accepted_us + request_limit_us) {
      client.answer_at_us = 0;
      client.answer = "error: no request line\n";
    }
  }
  // The answer's own result is ignored: the client is removed whether or not the write succeeds.
  std::erase_if(clients_, [this](Client& client) {
    if (!client.answer_at_us || *client.answer_at_us > now_us()) return false;
    (void)client.connection->answer(client.answer);
    return true;
  });
}

std::string Server::state() const {
  const auto files = card_.list();
  // Any mode other than sketch and bootloader is reported as "unplugged".
  const std::string_view mode = mode_ == Mode::sketch ? "sketch" : mode_ == Mode::bootloader ? "bootloader" : "unplugged";
  // With no port open, the device name is sent as an empty string.
  return state_json({options_.name, mode, port_ ? std::string_view(port_->device()) : std::string_view(), files}, *deck_) +
         "\n";
}

// ping, state, log, unplug, replug, screenshot and fault work in every mode; every other verb goes
// to touch_command only while the sketch runs.
std::string Server::run_command(const std::string& line, Client& client) {
  const auto words = split_words(line);
  if (words.empty()) return "error: empty request\n";
  const std::string_view verb = words[0];
  if (verb == "ping") return "ok\n";
  if (verb == "state") return state();
  if (verb == "log") return log_.kept_text();
  if (verb == "unplug") {
    if (mode_ == Mode::unplugged) return "error: already unplugged\n";
    unplug();
    return "ok\n";
  }
  if (verb == "replug") {
    if (mode_ != Mode::unplugged) return "error: still plugged in\n";
    return answer_of(replug());
  }
  if (verb == "screenshot") {
    // The rest of the line is the file name: a folder's name may hold spaces.
    const std::string file(trim(std::string_view(line).substr(verb.size())));
    if (file.empty()) return "error: screenshot needs a file name\n";
    if (auto written = write_png(deck_->screen(), std::filesystem::path(file)); !written) return error_answer(written.error());
    return fmt::format("ok {}\n", file);
  }
  if (verb == "fault") {
    auto applied = apply_fault_command(words, {*deck_, *bootloader_, slow_ms_, stalled_});
    // The port is told to hold or release the other side only when the fault applied, so it
    // follows the new stalled_ value.
    if (applied && port_) applied = port_->hold_other_side(stalled_);
    return answer_of(applied);
  }
  if (mode_ != Mode::sketch) return "error: the sketch is not running\n";
  return touch_command(words, client);
}

std::string Server::touch_command(const std::vector<std::string_view>& words, Client& client) {
  const std::string_view verb = words[0];
  // A tap presses and releases at the same millisecond. A hold presses and leaves the release to a
  // later "release".
  if (verb == "tap" || verb == "hold") {
    if (words.size() != 2) return fmt::format("error: {} needs a slot number\n", verb);
    auto slot = parse_number<std::uint8_t>(words[1], "the slot");
    if (!slot) return error_answer(slot.error());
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
  if (verb == "report" || verb == "raw") {
    // The payload is every word after the verb, one byte per word, with at least one byte and at
    // most link::max_payload.
    if (words.size() < 2 || words.size() - 1 > link::max_payload) {
      return fmt::format("error: {} needs 1 to {} payload bytes\n", verb, link::max_payload);
    }
    std::vector<std::uint8_t> payload;
    for (const auto word : std::span(words).subspan(1)) {
      auto byte = parse_number<std::uint8_t>(word, "a payload byte");
      if (!byte) return error_answer(byte.error());
      payload.push_back(*byte);
    }
    if (verb == "raw") {
      deck_->send_raw_touch_report(payload);
    } else {
      deck_->send_press_report(payload);
    }
    return "ok\n";
  }
  if (verb == "touch-model") {
    auto model = parse_touch_model(std::span(words).subspan(1));
    if (!model) return error_answer(model.error());
    deck_->set_touch_model(*model);
    return "ok\n";
  }
  if (verb == "touch") {
    if (words.size() != 3) return "error: touch needs X and Y\n";
    auto x = parse_number<std::uint16_t>(words[1], "X");
    auto y = parse_number<std::uint16_t>(words[2], "Y");
    // Either number failing gives this one message, without parse_number's own detail.
    if (!x || !y) return "error: touch needs X and Y as numbers\n";
    deck_->tap_at(*x, *y, now_ms());
    return "ok\n";
  }
  return fmt::format("error: unknown command {}\n", verb);
}

}  // namespace korrimand::vdeck
