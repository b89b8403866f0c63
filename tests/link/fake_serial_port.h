#pragma once
// A scripted serial port: each read hands out the next scripted chunk (an empty chunk is a read that
// timed out), and a responder may answer each write with more chunks, the way a deck would.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/frame.h"
#include "link/link.h"
#include "platform/serial.h"

namespace korrimand::test {

using Bytes = std::vector<std::uint8_t>;

class FakeSerialPort : public platform::SerialPort {
 public:
  using Responder = std::function<std::vector<Bytes>(const Bytes& written)>;

  std::deque<Bytes> reads;        ///< what the next reads return, in order
  std::vector<Bytes> writes;      ///< every write, as written
  std::vector<long> timeouts_ms;  ///< every timeout change
  Responder responder;            ///< answers each write with chunks to read
  int timed_out_reads = 0;        ///< reads that found nothing: each waited out the timeout
  std::optional<std::uint8_t> unplugged_at;  ///< a write of a frame of this type fails, as on a pulled cable
  int failing_reads = 0;                     ///< so many next reads fail
  std::optional<std::uint8_t> busy_at;       ///< writes of frames of this type time out...
  int busy_writes = 0;                       ///< ...so many times, as a deck that does not read

  const std::string& name() const override { return name_; }
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    if (failing_reads > 0) {
      --failing_reads;
      return fail("reading {}: Input/output error", name_);
    }
    if (reads.empty() || reads.front().empty()) {
      ++timed_out_reads;
      if (!reads.empty()) reads.pop_front();
      return std::size_t{0};
    }
    return take(into);
  }
  /// Only a chunk at the front has arrived; an empty chunk (a pause) is left for a waiting read.
  Result<std::size_t> read_available(std::span<std::uint8_t> into) override {
    if (reads.empty() || reads.front().empty()) return std::size_t{0};
    return take(into);
  }
  Status write(std::span<const std::uint8_t> bytes) override {
    if (unplugged_at && bytes.size() > 2 && bytes[2] == *unplugged_at) return fail("writing {}: Input/output error", name_);
    if (busy_at && busy_writes > 0 && bytes.size() > 2 && bytes[2] == *busy_at) {
      --busy_writes;
      return fail(platform::write_timed_out(name_, 0, bytes.size()));
    }
    writes.emplace_back(bytes.begin(), bytes.end());
    if (responder) {
      for (auto& chunk : responder(writes.back())) reads.push_back(std::move(chunk));
    }
    return {};
  }
  Status flush() override { return {}; }
  Status set_timeout(std::chrono::milliseconds timeout) override {
    timeouts_ms.push_back(static_cast<long>(timeout.count()));
    return {};
  }
  Status set_dtr(bool) override { return {}; }

  /// Every frame written so far, decoded piece by piece as a reader takes them (a decoder fed a
  /// whole large write at once would trim it).
  std::vector<link::Frame> written_frames() const {
    std::vector<link::Frame> frames;
    link::FrameDecoder decoder;
    for (const auto& write : writes) {
      const std::span<const std::uint8_t> bytes(write);
      for (std::size_t at = 0; at < bytes.size(); at += link::FrameDecoder::max_read) {
        decoder.feed(bytes.subspan(at, std::min(link::FrameDecoder::max_read, bytes.size() - at)));
        while (auto frame = decoder.next()) frames.push_back(*frame);
      }
    }
    return frames;
  }

 private:
  std::size_t take(std::span<std::uint8_t> into) {
    Bytes& next = reads.front();
    const std::size_t count = std::min(into.size(), next.size());
    std::copy_n(next.begin(), count, into.begin());
    next.erase(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(count));
    if (next.empty()) reads.pop_front();
    return count;
  }

  std::string name_ = "/dev/fake0";
};

/// The bytes of one frame.
inline Bytes frame_bytes(link::FrameType type, const Bytes& payload = {}) {
  return *link::encode_frame(static_cast<std::uint8_t>(type), payload);
}

/// A link over a fresh fake port, and the port to script it.
struct FakeLink {
  FakeSerialPort* port;
  link::Link link;
};

inline FakeLink make_fake_link() {
  auto owned = std::make_unique<FakeSerialPort>();
  auto* port = owned.get();
  return FakeLink{port, link::make_link(std::move(owned))};
}

}  // namespace korrimand::test
