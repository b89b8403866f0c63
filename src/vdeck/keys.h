#pragma once
// What the deck types over its USB keyboard interface, kept as a log the virtual deck shows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korrimand::vdeck {

/// One keyboard event the deck produced.
struct TypedKey {
  enum class What : std::uint8_t { chord, key_down, key_up, test };
  What what = What::chord;
  std::uint8_t modifiers = 0;
  std::uint8_t key = 0;
  std::uint8_t second_key = 0;
  std::uint64_t at_ms = 0;  ///< deck time when it was typed
};

/// "ctrl+shift+f5", "a", "space"; a held key reads "down ctrl+x" and its release "up ctrl+x"; the
/// keyboard self-test reads "test".
[[nodiscard]] std::string describe(const TypedKey& key);

/// The newest `capacity` typed keys, oldest first. Fixed storage.
class TypedLog {
 public:
  static constexpr std::size_t capacity = 64;

  void add(const TypedKey& key);
  void clear() { count_ = 0; }
  [[nodiscard]] std::size_t size() const { return count_ < capacity ? count_ : capacity; }
  /// Entry `index`, 0 the oldest kept.
  [[nodiscard]] const TypedKey& at(std::size_t index) const;

 private:
  std::array<TypedKey, capacity> entries_{};
  std::size_t count_ = 0;  ///< all ever added
};

}  // namespace korrimand::vdeck
