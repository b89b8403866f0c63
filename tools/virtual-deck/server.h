#pragma once
// The virtual deck's serving loop: it plugs the deck in as a pseudo-terminal with its registry entry,
// moves bytes between the line and the deck (or the bootloader after a 1200-baud touch) on the
// emulated line's time, and answers control connections (control_commands.cpp).

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "edge_log.h"
#include "folder_card.h"
#include "platform/request_channel.h"
#include "platform/held_file.h"
#include "platform/deck_line.h"
#include "vdeck/bootloader.h"
#include "vdeck/deck.h"
#include "vdeck/line_timing.h"
#include "vdeck/options.h"

namespace korrimand::vdeck {

/// Bytes with the moment they are due (microseconds on the server's clock).
struct Scheduled {
  std::uint64_t due_us = 0;
  std::vector<std::uint8_t> bytes;
};

/// A control connection, with an answer that may wait for the deck (a hold answers once it fired).
struct Client {
  std::unique_ptr<platform::RequestConnection> connection;
  std::uint64_t accepted_us = 0;
  std::optional<std::uint64_t> answer_at_us;
  std::string answer;
};

/// One virtual deck. Not thread-safe.
class Server {
 public:
  Server(Options options, std::filesystem::path card_root);

  /// Claims the name, opens the control channel and plugs the sketch in.
  [[nodiscard]] Status start();
  /// Serves until a stop signal.
  void serve();
  /// Unplugs and removes the entries this deck owns.
  void stop();

 private:
  enum class Mode { sketch, bootloader, unplugged };

  [[nodiscard]] std::uint64_t now_us() const;
  [[nodiscard]] std::uint64_t now_ms() const { return now_us() / 1000; }
  [[nodiscard]] std::uint64_t next_wait_us() const;

  Status plug(std::uint16_t product);
  void unplug();
  /// The sketch boots again on a fresh port after an unplug.
  Status replug();
  void enter_bootloader();
  void leave_bootloader();
  void read_port();
  void deliver_input();
  void run_deck();
  void queue_answers(std::uint64_t since_us);
  void write_output();
  /// Presses the left Control key on the X display for each HID TEST, as the board's keyboard would,
  /// and lets it go once it has been held a while.
  void press_test_key();

  // control_commands.cpp
  void serve_clients();
  std::string run_command(const std::string& line, Client& client);
  std::string touch_command(const std::vector<std::string_view>& words, Client& client);
  std::string state() const;

  Options options_;
  FolderCard card_;
  EdgeLog log_;
  std::unique_ptr<Deck> deck_;
  std::unique_ptr<Bootloader> bootloader_;
  LineTiming line_;
  std::chrono::steady_clock::time_point start_;
  Mode mode_ = Mode::unplugged;
  std::unique_ptr<platform::DeckLine> port_;
  std::unique_ptr<platform::FileHold> entry_hold_;  ///< the registry entry stands while this is held
  std::unique_ptr<platform::RequestServer> control_;
  std::vector<Client> clients_;
  std::deque<Scheduled> incoming_;
  std::deque<Scheduled> outgoing_;
  std::uint32_t slow_ms_ = 0;
  bool stalled_ = false;  ///< the line takes nothing from the PC (kept across a replug)
  std::uint32_t hid_tests_pressed_ = 0;
  std::optional<std::uint64_t> test_key_release_us_;
};

}  // namespace korrimand::vdeck
