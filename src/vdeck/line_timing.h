#pragma once
// The emulated serial line between the PC and the virtual deck (`--baud`, `--turnaround-ms`): when
// received bytes have finished arriving and when an answer has left. 10 bits a byte; each direction
// carries one thing at a time. Times are microseconds on the caller's clock.

#include <cstddef>
#include <cstdint>

namespace korrimand::vdeck {

class LineTiming {
 public:
  /// A baud of 0 leaves the line out: bytes arrive when read and answers leave at once.
  LineTiming(std::uint32_t baud, std::uint32_t turnaround_ms) : baud_(baud), turnaround_ms_(turnaround_ms) {}

  /// When `bytes` read at `now_us` have arrived whole, behind whatever arrived before them.
  [[nodiscard]] std::uint64_t arrival_due(std::uint64_t now_us, std::size_t bytes);

  /// When an answer of `bytes` has left: timed from `since_us`, when the frame it answers had arrived
  /// (not from when the loop got round to it), plus `slow_ms` of the slow fault, the turnaround, and
  /// the line time behind earlier answers.
  [[nodiscard]] std::uint64_t answer_due(std::uint64_t since_us, std::size_t bytes, std::uint32_t slow_ms);

 private:
  [[nodiscard]] std::uint64_t line_time_us(std::size_t bytes) const;

  std::uint32_t baud_;
  std::uint32_t turnaround_ms_;
  std::uint64_t in_free_us_ = 0;
  std::uint64_t out_free_us_ = 0;
};

}  // namespace korrimand::vdeck
