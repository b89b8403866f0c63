#pragma once
// The state store: named values rebuilt on every tick from the readings and the toggles, read by
// conditions and live faces, with a short history of every number for sparklines. Owned by the
// daemon loop.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "readings/metrics.h"

namespace korrimand {

/// A number, a text or a truth.
using StateValue = std::variant<double, std::string, bool>;

/// Keys in order.
using StateStore = std::map<std::string, StateValue, std::less<>>;

/// The prefix of the built-in readings' keys, as in "com.korrimand.system.cpu.usage".
inline constexpr std::string_view system_key_prefix = "com.korrimand.system.";

/// The built-in readings' names after the prefix, in their listed order.
inline constexpr std::array<std::string_view, 17> system_reading_names = {
    "cpu.usage",  "memory.usage", "memory.used", "memory.total", "net.down",        "net.up",
    "disk.busy",  "disk.read",    "disk.write",  "disk.free",    "disk.total",      "disk.used",
    "gpu.usage",  "temperature",  "battery.percent", "battery.status", "uptime.hours"};

/// The last 64 values of one key, oldest first once read with `history_values`.
struct History {
  static constexpr std::size_t capacity = 64;
  std::array<float, capacity> ring{};
  std::size_t first = 0;
  std::size_t size = 0;
};

using Histories = std::map<std::string, History, std::less<>>;

/// The built-in readings as store entries. Optional readings that are absent have no entry.
[[nodiscard]] StateStore publish_readings(const FastReadings& fast, const SlowReadings& slow);

/// Adds the toggles: every name a tile uses as false, then the toggle map's own values.
void publish_toggles(StateStore& store, const std::set<std::string>& used, const std::map<std::string, bool, std::less<>>& toggles);

/// The tick's store: the readings, then the toggles.
[[nodiscard]] StateStore build_state_store(const FastReadings& fast, const SlowReadings& slow,
                                           const std::set<std::string>& used_toggles,
                                           const std::map<std::string, bool, std::less<>>& toggles);

/// Appends one value to the history, dropping the oldest when it holds 64.
void append_value(History& history, float value);

/// Appends every number of the store to its key's history.
void append_histories(Histories& histories, const StateStore& store);

/// The history's values, oldest first.
[[nodiscard]] std::vector<float> history_values(const History& history);

/// The display form: 42.0 as "42", 42.57 as "42.6", true as "on", a text as it is.
[[nodiscard]] std::string display_value(const StateValue& value);

}  // namespace korrimand
