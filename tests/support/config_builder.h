#pragma once
// Builds CONFIG.BIN images for tests, straight from the layout in compile/config_format.h, so the
// deck's reader is tested without the compiler.

#include <cstdint>
#include <string>
#include <vector>

#include "compile/config_format.h"

namespace korrimand::test {

struct TestTile {
  std::uint16_t icon = card::no_icon;
  card::ActionCode tap{};
  card::ActionCode hold{};
};

struct TestProfile {
  std::string name;
  std::vector<std::vector<TestTile>> pages;  ///< each page's tiles; missing slots are empty
};

struct TestConfig {
  std::uint8_t cols = 2;
  std::uint8_t rows = 1;
  std::vector<TestProfile> profiles;
  std::vector<card::ActionCode> macro_steps;
};

/// The image's bytes.
[[nodiscard]] std::vector<std::uint8_t> build_config(const TestConfig& config);

/// Action codes by kind, for readable tables.
[[nodiscard]] card::ActionCode chord(std::uint8_t modifiers, std::uint8_t key, std::uint8_t second = 0);
[[nodiscard]] card::ActionCode code(card::ActionKind kind, std::uint8_t arg = 0, std::uint8_t b2 = 0,
                                       std::uint8_t b3 = 0);
[[nodiscard]] card::ActionCode confirmed(card::ActionCode code);
[[nodiscard]] card::ActionCode macro(std::uint8_t steps, std::uint16_t first);

}  // namespace korrimand::test
