// The daemon's step that takes the hand-off channel's messages into its event queue, with a real
// channel and senders on threads of their own.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "daemon/daemon.h"
#include "support/scoped_runtime.h"

namespace korrimand::daemon {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

handoff::Message notice(int number) {
  return handoff::TaggedPayload{handoff::notice_tag, handoff::notice_payload({"CI", std::to_string(number)})};
}

// With room for two more events, two of five notices are queued: exactly their senders hear
// "handled", and the others are told that the daemon did not take theirs.
TEST(DaemonChannelStep, ASenderHearsHandledOnlyWhenItsNoticeWasQueued) {
  test::ScopedRuntimeDir runtime;
  auto channel = platform::listen_daemon_channel();
  ASSERT_TRUE(channel) << channel.error().render();
  DaemonState state;
  while (state.events.size() < max_queued_events - 2) ASSERT_TRUE(state.events.push(DaemonEvent{EventKind::sync_now}));

  constexpr int senders = 5;
  std::vector<Result<platform::Delivery>> deliveries(senders, fail("not sent"));
  std::atomic<int> finished = 0;
  std::vector<std::thread> threads;
  for (int number = 0; number < senders; ++number) {
    threads.emplace_back([&, number] {
      deliveries[number] = platform::send_to_daemon(notice(number), Clock::now() + 1s);
      ++finished;
    });
  }
  const auto give_up = Clock::now() + 10s;
  while (finished < senders && Clock::now() < give_up) {
    take_channel_messages(state, **channel);
    std::this_thread::sleep_for(5ms);
  }
  for (auto& thread : threads) thread.join();

  int delivered = 0;
  for (const auto& delivery : deliveries) {
    if (delivery) {
      ++delivered;
    } else {
      EXPECT_EQ(delivery.error().render(), "the deck daemon did not answer in time");
    }
  }
  int queued = 0;
  for (const auto& event : state.events.take_all()) queued += event.kind == EventKind::notify ? 1 : 0;
  EXPECT_EQ(queued, 2);
  EXPECT_EQ(delivered, queued);
}

}  // namespace
}  // namespace korrimand::daemon
