#pragma once
// The virtual deck's log: "HH:MM:SS name: text" lines on standard error, the last ones kept for the
// `log` command.

#include <deque>
#include <string>
#include <string_view>

#include "vdeck/deck.h"

namespace korrimand::vdeck {

class EdgeLog final : public DeckLog {
 public:
  static constexpr std::size_t kept_lines = 200;

  explicit EdgeLog(std::string name) : name_(std::move(name)) {}
  void line(std::string_view text) override;
  /// The kept lines, oldest first, each with its newline.
  [[nodiscard]] std::string kept_text() const;

 private:
  std::string name_;
  std::deque<std::string> lines_;
};

}  // namespace korrimand::vdeck
