/*
 * Tracks when each direction of the emulated line is next free, so arrivals and answers queue
 * behind one another instead of overlapping.
 */
#include "vdeck/line_timing.h"

#include <algorithm>

namespace korrimand::vdeck {

std::uint64_t LineTiming::line_time_us(std::size_t bytes) const {
  // 10 bits a byte: at 9600 baud, 96 bytes take 96 × 10,000,000 / 9600 = 100,000 µs.
  return baud_ == 0 ? 0 : bytes * 10'000'000ULL / baud_;
}

std::uint64_t LineTiming::arrival_due(std::uint64_t now_us, std::size_t bytes) {
  if (baud_ == 0) return now_us;
  in_free_us_ = std::max(in_free_us_, now_us) + line_time_us(bytes);
  return in_free_us_;
}

std::uint64_t LineTiming::answer_due(std::uint64_t since_us, std::size_t bytes, std::uint32_t slow_ms) {
  std::uint64_t due = since_us + std::uint64_t{slow_ms} * 1000;
  if (baud_ == 0 && turnaround_ms_ == 0) return due;
  due += std::uint64_t{turnaround_ms_} * 1000;
  out_free_us_ = std::max(due, out_free_us_) + line_time_us(bytes);
  return out_free_us_;
}

}  // namespace korrimand::vdeck
