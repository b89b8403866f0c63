/*
 * Tests the local socket through which clients hand requests to the daemon. The fixture starts the
 * listening server in a private runtime directory. receive() polls that server the way the
 * daemon's loop would, and send_raw() plays a broken client. A named request returns to its sender
 * at once, while a tagged payload blocks its sender until the server's message is answered or
 * dropped. Each fault a client causes comes out of next_message() as an error that carries its
 * reason.
 */
#include "platform/daemon_channel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <thread>

#include "support/scoped_runtime.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class DaemonChannel : public testing::Test {
 protected:
  void SetUp() override {
    auto listening = listen_daemon_channel();
    ASSERT_TRUE(listening) << listening.error().render();
    server = std::move(*listening);
  }

  // The next message a client sent, waiting for it as the daemon's loop would.
  Result<std::unique_ptr<ClientMessage>> receive() {
    // Ten seconds is far above the 500 ms a silent client is given, so the dropped-client error
    // arrives before this deadline.
    const auto deadline = Clock::now() + 10s;
    const std::array<const Waitable*, 1> sources = {server.get()};
    while (Clock::now() < deadline) {
      // A failed wait ends the receive with that error; a timed-out wait just loops and asks the
      // server again.
      if (auto woke = wait_any(sources, 100ms); !woke) return std::unexpected(woke.error());
      auto message = server->next_message();
      // A success holding null means the wake-up delivered nothing, as with the connection
      // daemon_listening() makes, so the loop waits again. An error or a real message ends the
      // wait.
      if (!message || *message) return message;
    }
    return fail("no message came");
  }

  // Sends raw bytes the way a broken client would, and closes.
  void send_raw(std::string_view bytes) const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Connects where the fixture's server listens, under korrimand/daemon.sock in the runtime
    // directory.
    std::strcpy(address.sun_path, (runtime.path() / "korrimand" / "daemon.sock").c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // All bytes go out in one write, and the close right after it lets the server see the stream
    // end exactly there.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  test::ScopedRuntimeDir runtime;
  std::unique_ptr<DaemonChannelServer> server;
};

// No server is started here, so the fresh runtime directory has no socket and the send reports
// no_daemon rather than an error.
TEST(DaemonChannelAlone, WithoutADaemonNothingListensAndNothingIsDelivered) {
  test::ScopedRuntimeDir runtime;
  EXPECT_EQ(daemon_listening(), false);
  EXPECT_EQ(send_to_daemon(handoff::NamedRequest{"KorrimandSyncNow"}, Clock::now() + 2s), Delivery::no_daemon);
}

// The check is answered as delivering nothing: a success holding null.
TEST_F(DaemonChannel, ALookWhetherADaemonRunsIsNoMessage) {
  EXPECT_EQ(daemon_listening(), true);
  auto nothing = server->next_message();
  ASSERT_TRUE(nothing) << nothing.error().render();
  EXPECT_EQ(*nothing, nullptr);
}

// The send already returns delivered before receive() runs, which shows it did not wait for an
// answer.
TEST_F(DaemonChannel, ANamedRequestIsDeliveredWithoutWaitingForTheDaemon) {
  EXPECT_EQ(send_to_daemon(handoff::NamedRequest{"KorrimandSyncAllNow"}, Clock::now() + 2s), Delivery::delivered);
  auto received = receive();
  ASSERT_TRUE(received) << received.error().render();
  EXPECT_EQ((*received)->message(), handoff::Message(handoff::NamedRequest{"KorrimandSyncAllNow"}));
  EXPECT_TRUE((*received)->answer_handled());
}

// The sender runs on a thread because send_to_daemon blocks until answer_handled() is called; it
// is joined only after that answer.
TEST_F(DaemonChannel, ATaggedPayloadWaitsUntilTheDaemonHandledIt) {
  const handoff::Message notice = handoff::TaggedPayload{handoff::notice_tag, handoff::notice_payload({"CI", "done"})};
  Result<Delivery> delivery = fail("not sent");
  std::thread sender([&] { delivery = send_to_daemon(notice, Clock::now() + 10s); });
  auto received = receive();
  ASSERT_TRUE(received) << received.error().render();
  EXPECT_EQ((*received)->message(), notice);
  EXPECT_TRUE((*received)->answer_handled());
  sender.join();
  ASSERT_TRUE(delivery) << delivery.error().render();
  EXPECT_EQ(*delivery, Delivery::delivered);
}

// The result starts as delivered, so only the send itself can turn it into the failure checked
// below.
TEST_F(DaemonChannel, APayloadTheDaemonDropsUnansweredFailsWithTheReason) {
  Result<Delivery> delivery = Delivery::delivered;
  std::thread sender([&] { delivery = send_to_daemon(handoff::TaggedPayload{7, "x"}, Clock::now() + 10s); });
  auto received = receive();
  ASSERT_TRUE(received) << received.error().render();
  // Destroying the message unanswered closes the client's connection, which is the reason the
  // sender reports.
  received->reset();
  sender.join();
  ASSERT_FALSE(delivery);
  EXPECT_EQ(delivery.error().render(), "the daemon closed the connection");
}

// A client that connects and says nothing is not waited for: a message sent after it comes first, and
// the silent one is dropped once its time is up.
TEST_F(DaemonChannel, ASilentClientHoldsNoOtherUp) {
  const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (runtime.path() / "korrimand" / "daemon.sock").c_str());
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The silent connection is already open when this one arrives, yet this message is received
  // first.
  EXPECT_EQ(send_to_daemon(handoff::NamedRequest{"KorrimandSyncNow"}, Clock::now() + 2s), Delivery::delivered);
  auto first = receive();
  ASSERT_TRUE(first) << first.error().render();
  EXPECT_EQ((*first)->message(), handoff::Message(handoff::NamedRequest{"KorrimandSyncNow"}));
  auto dropped = receive();
  ASSERT_FALSE(dropped);
  // The second receive gets the silent client's timeout, which comes well within receive()'s ten
  // seconds.
  EXPECT_EQ(dropped.error().render(), "a hand-off client sent no whole message within 500 ms");
  ::close(silent);
}

// Each case is written on its own connection and closed at once. The first is a single byte of a
// kind the server does not know. The second stops after nine bytes, short of the message it began.
TEST_F(DaemonChannel, AClientThatSendsNoMessageIsDroppedWithTheFault) {
  const struct {
    std::string bytes;
    const char* fault;
  } cases[] = {
      {std::string("\x07", 1), "unknown hand-off message kind 7"},
      {std::string("\x01\x09\0\0\0Korr", 9), "a hand-off client stopped after 9 bytes of a message"},
  };
  for (const auto& [bytes, fault] : cases) {
    send_raw(bytes);
    auto received = receive();
    ASSERT_FALSE(received) << fault;
    EXPECT_EQ(received.error().render(), fault);
  }
}

}  // namespace
}  // namespace korrimand::platform
