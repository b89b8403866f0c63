// The hand-off through the KorrimandTray message-only window, sender and daemon in one process: the
// window belongs to the test's thread, which pumps it through `next_message`.

#include "platform/daemon_channel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <thread>
#include <vector>

#include "home/daemon_requests.h"
#include "platform/wait.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every message the window has received by now, pumping until none is left.
std::vector<handoff::Message> drain(DaemonChannelServer& server) {
  // Pumps through `next_message` until it returns a failure or an empty result, which means
  // nothing is queued. A failure is recorded by the EXPECT and ends the loop with whatever was
  // gathered so far.
  std::vector<handoff::Message> messages;
  for (;;) {
    auto next = server.next_message();
    EXPECT_TRUE(next) << next.error().render();
    if (!next || !*next) return messages;
    // Posted requests and sent notices alike are expected to come back marked as answered handled.
    EXPECT_TRUE((*next)->answer_handled());
    messages.push_back((*next)->message());
  }
}

TEST(DaemonChannelWindow, WithoutTheWindowNoDaemonListensAndANoticeFails) {
  // Any existing window of this class, such as another daemon in the same Wine prefix, would be
  // found by `daemon_listening` and `send_to_daemon`, so the rest of the test would be checking
  // that other process instead of the missing window.
  ASSERT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"KorrimandTray", nullptr), nullptr) << "a daemon runs in this prefix";
  EXPECT_EQ(daemon_listening(), false);
  // A missing window is reported as `Delivery::no_daemon`, not as an error result.
  EXPECT_EQ(send_to_daemon(handoff::NamedRequest{std::string(handoff::sync_request)}, Clock::now() + 2s),
            Delivery::no_daemon);
  // `send_notice` turns the same absence into a failure with a message the user can read.
  const auto notice = send_notice("Slack", "ping");
  ASSERT_FALSE(notice);
  EXPECT_EQ(notice.error().render(), "no deck daemon is running to show it");
}

TEST(DaemonChannelWindow, TheWindowIsAMessageOnlyWindowOfTheTrayClass) {
  auto server = listen_daemon_channel();
  ASSERT_TRUE(server) << server.error().render();
  EXPECT_NE(FindWindowExW(HWND_MESSAGE, nullptr, L"KorrimandTray", nullptr), nullptr);
  EXPECT_EQ(daemon_listening(), true);
  // Resetting the owner returned by `listen_daemon_channel` destroys the window, so the class
  // lookup behind `daemon_listening` finds nothing again.
  server->reset();
  EXPECT_EQ(daemon_listening(), false);
}

TEST(DaemonChannelWindow, EveryPostedRequestArrivesAsOneMessage) {
  auto server = listen_daemon_channel();
  ASSERT_TRUE(server) << server.error().render();
  const handoff::Message sync = handoff::NamedRequest{std::string(handoff::sync_request)};
  // Three identical posts are not merged: `drain` yields three equal messages in the order they
  // were sent.
  for (int post = 0; post < 3; ++post) EXPECT_EQ(send_to_daemon(sync, Clock::now() + 2s), Delivery::delivered);
  EXPECT_EQ(drain(**server), (std::vector<handoff::Message>{sync, sync, sync}));
}

TEST(DaemonChannelWindow, EachRequestNameArrivesAsItself) {
  auto server = listen_daemon_channel();
  ASSERT_TRUE(server) << server.error().render();
  std::vector<handoff::Message> sent;
  for (const auto name : {handoff::flash_request, handoff::sync_all_request, handoff::sync_request,
                          handoff::second_instance_request}) {
    // Builds the variant in place as a `NamedRequest`, so `sent` is compared with `drain`'s output
    // element by element and in order.
    sent.emplace_back(std::in_place_type<handoff::NamedRequest>, std::string(name));
    EXPECT_EQ(send_to_daemon(sent.back(), Clock::now() + 2s), Delivery::delivered);
  }
  EXPECT_EQ(drain(**server), sent);
}

TEST(DaemonChannelWindow, ARegisteredMessageOfAnotherNameIsNoRequest) {
  auto server = listen_daemon_channel();
  ASSERT_TRUE(server) << server.error().render();
  // A message registered under another name still reaches the window but is not turned into a
  // request. `RegisterWindowMessageW` returns 0 on failure, hence the assert.
  const UINT other = RegisterWindowMessageW(L"KorrimandSomethingElse");
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(PostMessageW(FindWindowExW(HWND_MESSAGE, nullptr, L"KorrimandTray", nullptr), other, 0, 0));
  EXPECT_TRUE(drain(**server).empty());
}

// The daemon's loop sleeps in wait_any on the channel; a request must wake it.
TEST(DaemonChannelWindow, ARequestWakesTheDaemonsWait) {
  auto server = listen_daemon_channel();
  ASSERT_TRUE(server) << server.error().render();
  const std::array<const Waitable*, 1> sources = {server->get()};
  // A zero timeout only polls: the fresh channel reports not ready, so the readiness checked after
  // the post comes from the post itself.
  auto idle = wait_any(sources, 0us);
  ASSERT_TRUE(idle) << idle.error().render();
  EXPECT_EQ(*idle, ReadySources{false});
  const handoff::Message flash = handoff::NamedRequest{std::string(handoff::flash_request)};
  EXPECT_EQ(send_to_daemon(flash, Clock::now() + 2s), Delivery::delivered);
  auto woke = wait_any(sources, 10s);
  ASSERT_TRUE(woke) << woke.error().render();
  EXPECT_EQ(*woke, ReadySources{true});
  EXPECT_EQ(drain(**server), std::vector<handoff::Message>{flash});
}

// A notice from another thread, as from another process: SendMessageTimeoutW waits until the
// window's thread pumps and the procedure has answered.
TEST(DaemonChannelWindow, ANoticeArrivesWithItsTagAndBytesAndIsAnsweredHandled) {
  auto server = listen_daemon_channel();
  ASSERT_TRUE(server) << server.error().render();
  const std::string payload("Slack\0ping", 10);
  const handoff::Message notice = handoff::TaggedPayload{0x4B434544, payload};
  // Starts as a failure so that a sender that never assigns a result still fails the ASSERT below.
  Result<Delivery> delivery = fail("not sent");
  std::thread sender([&] { delivery = send_to_daemon(notice, Clock::now() + handoff::answer_limit); });
  std::vector<handoff::Message> received;
  const auto give_up = Clock::now() + 10s;
  // The test thread sleeps up to 50 ms for any queued input, then pumps through `drain`. It gives
  // up after 10 s, so a lost notice ends the test instead of hanging it.
  while (received.empty() && Clock::now() < give_up) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    received = drain(**server);
  }
  // Joined before `delivery` is read: the sender's result is only complete once `send_to_daemon`
  // has returned.
  sender.join();
  ASSERT_TRUE(delivery) << delivery.error().render();
  EXPECT_EQ(*delivery, Delivery::delivered);
  ASSERT_EQ(received.size(), 1u);
  const auto* tagged = std::get_if<handoff::TaggedPayload>(&received[0]);
  ASSERT_NE(tagged, nullptr);
  EXPECT_EQ(tagged->tag, 0x4B434544u);
  EXPECT_EQ(tagged->payload, payload);
  EXPECT_EQ(handoff::parse_notice_payload(tagged->payload), (handoff::Notice{"Slack", "ping"}));
}

TEST(DaemonChannelWindow, ANoticeThroughTheCommandLinesRequestIsDelivered) {
  auto server = listen_daemon_channel();
  ASSERT_TRUE(server) << server.error().render();
  Status sent = fail("not sent");
  std::thread sender([&] { sent = send_notice("CI", "build done"); });
  std::vector<handoff::Message> received;
  const auto give_up = Clock::now() + 10s;
  while (received.empty() && Clock::now() < give_up) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    received = drain(**server);
  }
  sender.join();
  ASSERT_TRUE(sent) << sent.error().render();
  ASSERT_EQ(received.size(), 1u);
  // "CI" (2 bytes), the separating NUL (1) and "build done" (10) make the 13-byte payload. The
  // length is given so the embedded NUL is kept.
  EXPECT_EQ(received[0], handoff::Message(handoff::TaggedPayload{handoff::notice_tag, std::string("CI\0build done", 13)}));
}

// A daemon whose thread never pumps is given up on within the limit instead of hanging the sender.
TEST(DaemonChannelWindow, ADaemonThatNeverAnswersFailsTheNoticeInTime) {
  auto server = listen_daemon_channel();
  ASSERT_TRUE(server) << server.error().render();
  Result<Delivery> delivery = fail("not sent");
  std::thread sender([&] {
    delivery = send_to_daemon(handoff::TaggedPayload{handoff::notice_tag, "x"}, Clock::now() + 300ms);
  });
  // The test thread joins without pumping, so nothing answers the notice and the sender must
  // return on its own once the 300 ms limit has passed.
  sender.join();
  ASSERT_FALSE(delivery);
  EXPECT_EQ(delivery.error().render(), "the daemon did not answer in time");
}

}  // namespace
}  // namespace korrimand::platform
