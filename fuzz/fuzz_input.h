#pragma once
// How the fuzz targets read an input that drives several steps: bytes taken from the front, a byte
// or a length at a time, so a seed file is written in the order a target reads it. Past the end every
// read gives zeros and empty spans.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korrimand::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

  [[nodiscard]] bool empty() const { return rest_.empty(); }

  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const std::uint8_t value = rest_.front();
    rest_ = rest_.subspan(1);
    return value;
  }

  /// Little-endian, as the frames write their numbers.
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }

  /// Up to `count` bytes.
  std::span<const std::uint8_t> bytes(std::size_t count) {
    const auto taken = rest_.first(std::min(count, rest_.size()));
    rest_ = rest_.subspan(taken.size());
    return taken;
  }

  /// Everything left.
  std::span<const std::uint8_t> rest() { return bytes(rest_.size()); }

 private:
  std::span<const std::uint8_t> rest_;
};

/// The bytes as text.
inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// Makes the value count as used, so that the reads that computed it are not optimised away.
template <typename T>
void keep(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

/// Ends the run as a finding when a property of the code under test does not hold. The message names
/// the property; the input that broke it is the crash file.
[[noreturn]] void property_broken(std::string_view what);

inline void check(bool holds, std::string_view what) {
  if (!holds) property_broken(what);
}

}  // namespace korrimand::fuzz
