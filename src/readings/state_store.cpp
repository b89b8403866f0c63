/*
 * Flattens the reading records and toggle states into one keyed store per tick, and keeps a fixed
 * ring of recent numbers for each key. build_state_store puts the readings in first and the
 * toggles over them. append_histories then feeds every number of that store into its key's ring,
 * and history_values reads a ring back oldest first. display_value formats any store value as
 * text.
 */
#include "readings/state_store.h"

#include <cmath>

#include <fmt/format.h>

namespace korrimand {
namespace {

void put(StateStore& store, std::string_view suffix, StateValue value) {
  // insert_or_assign replaces a key that is already present, so a later put for the same name
  // wins.
  store.insert_or_assign(fmt::format("{}{}", system_key_prefix, suffix), std::move(value));
}

template <typename T>
void put_known(StateStore& store, std::string_view suffix, const std::optional<T>& value) {
  // An absent value adds no key at all, rather than a zero.
  if (value) put(store, suffix, StateValue(*value));
}

double number(std::uint64_t value) { return static_cast<double>(value); }

}  // namespace

StateStore publish_readings(const FastReadings& fast, const SlowReadings& slow) {
  StateStore store;
  put(store, "cpu.usage", double(fast.cpu_usage));
  put(store, "memory.usage", double(fast.memory_usage));
  put(store, "memory.used", number(slow.memory_used));
  put(store, "memory.total", number(slow.memory_total));
  put(store, "net.down", double(fast.net_down));
  put(store, "net.up", double(fast.net_up));
  put(store, "disk.busy", double(fast.disk_busy));
  put(store, "disk.read", double(fast.disk_read));
  put(store, "disk.write", double(fast.disk_write));
  put(store, "disk.free", number(slow.disk_free));
  put(store, "disk.total", number(slow.disk_total));
  put_known(store, "disk.used", slow.disk_used);
  put(store, "uptime.hours", slow.uptime_hours);
  put_known(store, "gpu.usage", fast.gpu_usage);
  put_known(store, "temperature", fast.temperature);
  // The battery percent is an int, so it is turned into a double by hand here. It is then stored
  // as a number and gets a history.
  if (slow.battery_percent) put(store, "battery.percent", double(*slow.battery_percent));
  put_known(store, "battery.status", slow.battery_status);
  return store;
}

void publish_toggles(StateStore& store, const std::set<std::string>& used, const std::map<std::string, bool, std::less<>>& toggles) {
  // Each used name goes in as false first, so a toggle that a tile uses but that was never set
  // still has a value. The map's entries come second and override those defaults.
  for (const auto& name : used) store.insert_or_assign(name, false);
  for (const auto& [name, on] : toggles) store.insert_or_assign(name, on);
}

StateStore build_state_store(const FastReadings& fast, const SlowReadings& slow, const std::set<std::string>& used_toggles,
                             const std::map<std::string, bool, std::less<>>& toggles) {
  auto store = publish_readings(fast, slow);
  publish_toggles(store, used_toggles, toggles);
  return store;
}

void append_value(History& history, float value) {
  if (history.size < History::capacity) {
    // While the ring is filling, first stays 0 and each value goes into the next free slot.
    history.ring[(history.first + history.size++) % History::capacity] = value;
    return;
  }
  // Once the ring is full, the new value overwrites the oldest slot and first moves on. With first
  // 0, the value lands in slot 0 and slot 1 becomes the oldest.
  history.ring[history.first] = value;
  history.first = (history.first + 1) % History::capacity;
}

void append_histories(Histories& histories, const StateStore& store) {
  for (const auto& [key, value] : store) {
    // Only numbers are kept: texts and truths get no history. A key missing from this tick keeps
    // its ring unchanged.
    if (const auto* number = std::get_if<double>(&value)) {
      auto found = histories.find(key);
      if (found == histories.end()) found = histories.emplace(key, History{}).first;
      append_value(found->second, static_cast<float>(*number));
    }
  }
}

std::vector<float> history_values(const History& history) {
  std::vector<float> values;
  values.reserve(history.size);
  for (std::size_t i = 0; i < history.size; ++i) values.push_back(history.ring[(history.first + i) % History::capacity]);
  return values;
}

std::string display_value(const StateValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? "on" : "off";
  const double number = std::get<double>(value);
  // -0.0 compares equal to 0, so it prints as "0" too.
  if (number == 0) return "0";  // no "-0"
  // The isfinite test sends infinities and NaN to the one-decimal form.
  if (std::isfinite(number) && std::trunc(number) == number) return fmt::format("{:.0f}", number);
  return fmt::format("{:.1f}", number);
}

}  // namespace korrimand
