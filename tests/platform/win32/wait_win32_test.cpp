// Waiting on handles and on the stop request on Windows.

#include "platform/wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <chrono>

#include "platform/stop_signals.h"
#include "platform/win32/wait_source.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;

// A source backed by a manual-reset event the test sets itself.
class EventSource : public Waitable {
 public:
  EventSource() { source_.handle = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~EventSource() override { CloseHandle(source_.handle); }
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;
  const WaitSource& wait_source() const override { return source_; }
  void set() const { SetEvent(source_.handle); }

 private:
  WaitSource source_;
};

ReadySources wait_for(std::span<const Waitable* const> sources, std::chrono::microseconds timeout) {
  auto ready = wait_any(sources, timeout);
  EXPECT_TRUE(ready.has_value()) << ready.error().render();
  return ready.value_or(ReadySources(sources.size()));
}

TEST(WaitAny, TellsEverySourceThatIsReadyAndNoOther) {
  EventSource first, second, third;
  const std::array<const Waitable*, 4> sources = {&first, nullptr, &second, &third};
  EXPECT_EQ(wait_for(sources, 1ms), (ReadySources{false, false, false, false}));
  second.set();
  EXPECT_EQ(wait_for(sources, 10s), (ReadySources{false, false, true, false}));
  third.set();
  EXPECT_EQ(wait_for(sources, 10s), (ReadySources{false, false, true, true}));
}

// One source given twice is waited on once (Windows refuses a handle twice) and reported twice.
TEST(WaitAny, ASourceGivenTwiceIsReportedAtBothPlaces) {
  EventSource source;
  source.set();
  const std::array<const Waitable*, 2> sources = {&source, &source};
  EXPECT_EQ(wait_for(sources, 10s), (ReadySources{true, true}));
}

TEST(WaitAny, ATimeoutIsNeverCutShort) {
  EventSource quiet;
  const std::array<const Waitable*, 1> sources = {&quiet};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_for(sources, 1500us), ReadySources{false});  // rounds up to 2 ms, never down to 1
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1500us);
}

TEST(WaitAny, WindowMessagesWakeASourceThatWatchesThem) {
  struct MessageSource : Waitable {
    WaitSource source{nullptr, true};
    const WaitSource& wait_source() const override { return source; }
  } messages;
  const std::array<const Waitable*, 1> sources = {&messages};
  MSG drained;
  while (PeekMessageW(&drained, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_EQ(wait_for(sources, 1ms), ReadySources{false});
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
  EXPECT_EQ(wait_for(sources, 10s), ReadySources{true});
  while (PeekMessageW(&drained, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Ctrl+C to the console reaches the handler; the flag is set and a wait far longer than the test's
// limit wakes at once.
TEST(WaitAny, ACtrlCWakesItEvenWhenItCameBeforeTheWait) {
  ASSERT_TRUE(catch_stop_signals());
  EXPECT_FALSE(stop_requested());
  EventSource quiet;
  const std::array<const Waitable*, 1> sources = {&quiet};
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) GTEST_SKIP() << "no console to send Ctrl+C through";
  for (int i = 0; i < 500 && !stop_requested(); ++i) Sleep(10);  // the handler runs on its own thread
  ASSERT_TRUE(stop_requested());
  EXPECT_EQ(wait_for(sources, 1000s), ReadySources{false});
}

}  // namespace
}  // namespace korrimand::platform
