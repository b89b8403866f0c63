/*
 * Exercises the client calls that reach the deck daemon, against a FakeDaemon bound at the socket
 * path the fixture predicts. Before each test the fixture points XDG_RUNTIME_DIR and APPDATA at a
 * scratch folder, and afterwards it restores them. Tests take what arrived with next_message, some
 * on a second thread while the call is still running. They check the bytes, and the flash request
 * file written beside the request. The fake's backlog argument lets tests stand for a listening
 * daemon or a busy one.
 */
#include "home/daemon_requests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "support/fake_daemon.h"
#include "support/process.h"

namespace korrimand {
namespace {

using test::FakeDaemon;
using test::ScratchDir;
using test::slurp;
using test::spit;

// Kind 1, the name length in the first of four length bytes, then the name; a single length byte
// holds only for names under 256 bytes.
std::string named_request_bytes(std::string_view name) {
  std::string bytes = {1, static_cast<char>(name.size()), 0, 0, 0};
  return bytes + std::string(name);
}

class DaemonRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved so TearDown can put the previous environment back.
    runtime_ = std::getenv("XDG_RUNTIME_DIR");
    appdata_ = std::getenv("APPDATA");
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    setenv("APPDATA", dir_.path().c_str(), 1);
    // Created so FakeDaemon can make daemon.sock inside it.
    std::filesystem::create_directories(dir_.path() / "korrimand");
  }
  void TearDown() override {
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("APPDATA", appdata_.c_str(), 1);
  }
  std::filesystem::path socket_path() const { return dir_.path() / "korrimand" / "daemon.sock"; }
  // Note the capital K: the request file sits in a different folder from the socket.
  std::filesystem::path flash_file() const { return dir_.path() / "Korrimand" / "deck-flash.txt"; }

  ScratchDir dir_;
  std::string runtime_;
  std::string appdata_;
};

TEST_F(DaemonRequests, WithoutADaemonNothingIsDeliveredOrWritten) {
  // No FakeDaemon exists, so nothing listens at socket_path.
  EXPECT_FALSE(daemon_running());
  const auto sync = request_sync(false);
  ASSERT_FALSE(sync);
  EXPECT_EQ(sync.error().render(), "no deck daemon is running");
  // A flash request that cannot be delivered must not leave its file behind.
  EXPECT_FALSE(request_flash(std::filesystem::path("fw.hex")));
  EXPECT_FALSE(std::filesystem::exists(flash_file()));
  // Nobody listening is the whole story: there is no cause to chain.
  const auto notice = send_notice("Slack", "hi");
  ASSERT_FALSE(notice);
  EXPECT_EQ(notice.error().render(), "no deck daemon is running to show it");
}

// Too long a notice is told so before anything is sent, daemon or not.
TEST_F(DaemonRequests, ANoticeTooLongToSendSaysSoAndItsLimit) {
  // 70000 text bytes plus 2 of source and a NUL make 70003; 65527 is 65536 less the 9-byte tagged
  // header.
  const auto alone = send_notice("CI", std::string(70'000, 'x'));
  ASSERT_FALSE(alone);
  EXPECT_EQ(alone.error().render(), "the notice is too long (70003 bytes with its source; at most 65527)");
  FakeDaemon daemon(socket_path(), 4);
  const auto beside_a_daemon = send_notice("CI", std::string(70'000, 'x'));
  ASSERT_FALSE(beside_a_daemon);
  EXPECT_EQ(beside_a_daemon.error().render(), alone.error().render());
  // Nothing reaches the daemon within 100 ms, so the size check comes before any connection.
  EXPECT_EQ(daemon.next_message(false, std::chrono::milliseconds(100)), std::nullopt);
}

TEST_F(DaemonRequests, SyncRequestsCarryTheirNames) {
  FakeDaemon daemon(socket_path(), 4);
  EXPECT_TRUE(daemon_running());
  EXPECT_TRUE(request_sync(false));
  // Each request arrives as a named request, and passing true picks the SyncAll name.
  EXPECT_EQ(daemon.next_message(false), named_request_bytes("KorrimandSyncNow"));
  EXPECT_TRUE(request_sync(true));
  EXPECT_EQ(daemon.next_message(false), named_request_bytes("KorrimandSyncAllNow"));
}

TEST_F(DaemonRequests, FlashRequestWritesThePathBeforePosting) {
  FakeDaemon daemon(socket_path(), 4);
  std::optional<std::string> file_when_posted;
  // The file is read right after the request arrives, so the test fails if the file is written
  // only after posting.
  std::thread reader([&] {
    EXPECT_EQ(daemon.next_message(false), named_request_bytes("KorrimandFlashNow"));
    file_when_posted = slurp(flash_file());
  });
  EXPECT_TRUE(request_flash(std::filesystem::path("/tmp/new firmware.hex")));
  reader.join();
  // The path is stored exactly as given, space included, with no quoting or trailing newline.
  EXPECT_EQ(file_when_posted, "/tmp/new firmware.hex");
}

TEST_F(DaemonRequests, FlashOfTheCarriedImageDeletesAStaleRequestFile) {
  FakeDaemon daemon(socket_path(), 4);
  spit(flash_file(), "old.hex");
  std::thread reader([&] { daemon.next_message(false); });
  // nullopt asks for the carried image, which needs no file, so the stale one is removed.
  EXPECT_TRUE(request_flash(std::nullopt));
  reader.join();
  EXPECT_FALSE(std::filesystem::exists(flash_file()));
}

TEST_F(DaemonRequests, AFailedPostDeletesTheRequestFileAgain) {
  // A backlog of 0 that is never served takes the probe connection and refuses the next one.
  FakeDaemon daemon(socket_path(), 0);
  const auto flash = request_flash(std::filesystem::path("fw.hex"));
  ASSERT_FALSE(flash);
  // Compared by message alone, without anything render adds.
  EXPECT_EQ(flash.error().message, "the deck daemon did not answer in time");
  EXPECT_FALSE(std::filesystem::exists(flash_file()));
}

// A daemon whose backlog is full is there, only busy: the senders say so instead of "no deck daemon
// is running", and a sync is not offered to the port the daemon holds.
TEST_F(DaemonRequests, ABusyDaemonIsNotAnAbsentOne) {
  FakeDaemon daemon(socket_path(), 0);
  EXPECT_TRUE(daemon_running());  // the look itself fills the backlog of one, and nobody serves it
  const auto notice = send_notice("Slack", "hi");
  ASSERT_FALSE(notice);
  EXPECT_EQ(notice.error().render(), "the deck daemon did not answer in time");
  // hand_sync meets the same busy daemon and reports the same timeout.
  const auto sync = hand_sync(false);
  ASSERT_FALSE(sync);
  EXPECT_EQ(sync.error().render(), "the deck daemon did not answer in time");
}

TEST_F(DaemonRequests, NoticeCarriesSourceNulTextAndWaitsForTheAnswer) {
  FakeDaemon daemon(socket_path(), 4);
  std::string received;
  // true lets the fake answer the notice, which send_notice waits for.
  std::thread reader([&] { received = daemon.next_message(true); });
  EXPECT_TRUE(send_notice("Slack", " build done "));
  reader.join();
  const std::string payload = std::string("Slack") + '\0' + " build done ";
  // Kind 2, the notice tag bytes, a length of 18 (5 + 1 + 12), three zero bytes, then the payload.
  std::string expected = {2, 0x44, 0x45, 0x43, 0x4B, static_cast<char>(payload.size()), 0, 0, 0};
  EXPECT_EQ(received, expected + payload);
}

TEST_F(DaemonRequests, ANoticeThatIsNotAnsweredFails) {
  FakeDaemon daemon(socket_path(), 4);
  // Read with false: the message is taken but left unanswered, so the sender sees the connection
  // close.
  std::thread reader([&] { daemon.next_message(false); });
  // An empty source is still sent.
  const auto notice = send_notice("", "hi");
  reader.join();
  ASSERT_FALSE(notice);
  EXPECT_EQ(notice.error().render(), "the daemon closed the connection");
}

}  // namespace
}  // namespace korrimand
