// The calendar thread against a feed served over https by the test: the fetch with curl, the
// address file, the errors it logs once, and the thread's end when the daemon lets go.

#include "calendar/calendar_thread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "calendar/feed.h"
#include "home/data_dir.h"
#include "platform/files.h"
#include "support/http_listener_posix.h"
#include "support/https_server.h"
#include "support/scratch_dir.h"
#include "support/scoped_variable.h"
#include "support/utc_time.h"
#include "support/whole_file.h"

namespace korrimand::calendar {
namespace {

using namespace std::chrono_literals;

// Seconds since the Unix epoch from the system clock, the same scale that calendar_pass takes for
// its time argument.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Renders a UTC time in the feed layout, with the trailing Z that marks it as UTC.
std::string feed_time(std::int64_t seconds) { return test::utc_text(seconds, test::UtcLayout::feed) + "Z"; }

// A feed of one meeting.
std::string feed(std::string_view title, std::int64_t start, std::int64_t end) {
  // CRLF line ends, and LOCATION holds the same link that meeting() expects back.
  return fmt::format(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:{}\r\nDTSTART:{}\r\nDTEND:{}\r\n"
      "LOCATION:https://us02web.zoom.us/j/8551234\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
      title, feed_time(start), feed_time(end));
}

// Each test gets a scratch folder for the address file, an https server whose certificate curl
// trusts through CURL_CA_BUNDLE, proxies bypassed and a fresh CalendarWatch. Members are built in
// declaration order, so the folder exists before the server is given a certificate path inside it.
class CalendarFeed : public testing::Test {
 protected:
  test::ScratchDir scratch;
  std::filesystem::path folder = scratch.path();
  test::HttpsServer server{scratch.path() / "certificate.pem"};
  test::ScopedVariable bundle{"CURL_CA_BUNDLE", server.certificate().string()};
  test::ScopedVariable no_proxy{"NO_PROXY", "*"};
  std::int64_t now = unix_now();
  CalendarWatch watch;
  // Records the length of the shared log now, so new_log() returns only what this test wrote.
  std::size_t log_start = whole_log().size();

  static std::string whole_log() { return platform::read_file(data_dir() / "deck.log", test::whole_file).value_or(""); }
  std::string new_log() const { return whole_log().substr(log_start); }

  void set_address(const std::string& address) const {
    // Puts a comment, a blank line and padding spaces around the address, so every test also
    // relies on the reader skipping them.
    ASSERT_TRUE(platform::replace_file(folder / "deck-calendar.txt", "# my work calendar\n\n  " + address + "  \n"));
  }
  std::optional<MeetingState> pass_at(std::int64_t at) { return calendar_pass(watch, folder, at); }
  Meeting meeting(std::string title, std::int64_t start, std::int64_t end) const {
    return Meeting{std::move(title), "https://us02web.zoom.us/j/8551234", start, end};
  }
};

TEST_F(CalendarFeed, TheFirstFetchFindsTheMeetingAndTheNextFetchItsChange) {
  server.respond(200, feed("Design review", now + 300, now + 1800));
  set_address("webcal://" + server.address("/secret-token/basic.ics").substr(8));
  EXPECT_EQ(pass_at(now), MeetingState(meeting("Design review", now + 300, now + 1800)));
  EXPECT_EQ(server.last_path(), "/secret-token/basic.ics") << "webcal:// is fetched as https://";
  struct stat status{};
  ASSERT_EQ(::stat((folder / "deck-calendar.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600) << "the address file is the user's alone";

  server.respond(200, feed("Moved review", now + 600, now + 1800));
  // No request is made within fetch_interval, so the moved meeting is only seen at exactly now +
  // fetch_interval; nullopt means there is nothing to send.
  EXPECT_EQ(pass_at(now + 15), std::nullopt) << "no change to send";
  EXPECT_EQ(pass_at(now + fetch_interval - 1), std::nullopt);
  EXPECT_EQ(server.requests(), 1) << "one fetch in five minutes";
  EXPECT_EQ(pass_at(now + fetch_interval), MeetingState(meeting("Moved review", now + 600, now + 1800)));
  EXPECT_EQ(server.requests(), 2);

  // The meeting ends: nothing is next.
  EXPECT_EQ(pass_at(now + 1800), std::optional<MeetingState>(MeetingState()));
  EXPECT_EQ(new_log(), "");
}

TEST_F(CalendarFeed, AFailureIsLoggedOnceAndTheEventsAreKept) {
  server.respond(200, feed("Design review", now + 300, now + 1800));
  set_address(server.address("/secret-token/basic.ics"));
  ASSERT_TRUE(pass_at(now));

  const std::string not_a_calendar =
      "calendar: that URL did not return a calendar - check it is the ICS/secret address";
  server.respond(500, "<html>sign in</html>");
  // A 500 response keeps the known events and schedules the next try retry_interval later rather
  // than a full fetch_interval later.
  EXPECT_EQ(pass_at(now + fetch_interval), std::nullopt) << "the meeting stays";
  EXPECT_EQ(watch.next_fetch, now + fetch_interval + retry_interval);
  EXPECT_EQ(pass_at(now + fetch_interval + retry_interval), std::nullopt);
  // Three requests: the first success, the failure and the retry.
  EXPECT_EQ(server.requests(), 3);
  EXPECT_EQ(watch.events.size(), 1U);
  const auto log = new_log();
  EXPECT_NE(log.find(not_a_calendar), std::string::npos) << log;
  EXPECT_EQ(log.find(not_a_calendar), log.rfind(not_a_calendar)) << "logged once, not every minute:\n" << log;

  // curl's own failure; its message may hold the address, which shows as its host alone.
  set_address(server.address("/secret-token/[1-"));
  // An address with an unclosed bracket makes curl itself fail; the pass a minute later must not
  // add a second calendar line to the log.
  EXPECT_EQ(pass_at(now + 1000), std::nullopt);
  EXPECT_EQ(pass_at(now + 1060), std::nullopt);
  const auto failed = new_log().substr(log.size());
  EXPECT_NE(failed.find("calendar: fetch failed: curl: (3)"), std::string::npos) << failed;
  EXPECT_EQ(failed.find("secret-token"), std::string::npos) << failed;
  EXPECT_EQ(failed.find("calendar:"), failed.rfind("calendar:")) << failed;
  EXPECT_EQ(watch.events.size(), 1U);
}

TEST_F(CalendarFeed, ARedirectIsFollowedOnlyToHttps) {
  server.respond_at("/secret-token/basic.ics", 200, feed("Design review", now + 300, now + 1800));
  server.redirect_at("/secret-token/moved.ics", server.address("/secret-token/basic.ics"));
  set_address(server.address("/secret-token/moved.ics"));
  EXPECT_EQ(pass_at(now), MeetingState(meeting("Design review", now + 300, now + 1800)));
  EXPECT_EQ(server.last_path(), "/secret-token/basic.ics") << "a redirect to https is followed";

  // The same feed moved to plain http, where anyone on the way could read or change it.
  test::HttpListener plain;
  server.redirect_at("/secret-token/moved.ics", plain.url("/secret-token/basic.ics"));
  // A plain listener on another task answers with a forged feed if anything connects within three
  // seconds.
  auto plain_request = std::async(std::launch::async, [&] {
    return plain.next(3s, feed("Forged review", now + 300, now + 1800));
  });
  // Following the redirect to http is refused, so the pass fails and the events read over https
  // remain.
  EXPECT_EQ(pass_at(watch.next_fetch), std::nullopt) << "the https events stay";
  const auto reached = plain_request.get();
  // An empty result means no request reached the plain listener; otherwise the request head is
  // printed.
  EXPECT_FALSE(reached) << reached->head;
  const auto log = new_log();
  EXPECT_NE(log.find("calendar: fetch failed: "), std::string::npos) << log;
  EXPECT_EQ(log.find("secret-token"), std::string::npos) << log;
}

TEST_F(CalendarFeed, WithoutAnHttpsAddressThereIsNoCalendar) {
  server.respond(200, feed("Design review", now + 300, now + 1800));
  set_address(server.address("/secret-token/basic.ics"));
  ASSERT_TRUE(pass_at(now));
  // The events go: "none" is sent once, and the log says why, once.
  set_address("http://" + server.address("/secret-token/basic.ics").substr(8));
  EXPECT_EQ(pass_at(watch.next_fetch), std::optional<MeetingState>(MeetingState()));
  // Uppercase HTTPS, a comment-only file and an ftp address are refused as well: nothing is sent,
  // and each pass moves next_fetch on by retry_interval.
  const std::string addresses[] = {"HTTPS://" + server.address("/basic.ics").substr(8), "# only a comment",
                                   "ftp://example.com/basic.ics"};
  for (const auto& address : addresses) {
    set_address(address);
    const auto at = watch.next_fetch;
    EXPECT_EQ(pass_at(at), std::nullopt) << address;
    EXPECT_EQ(watch.next_fetch, at + retry_interval) << address;
  }
  std::filesystem::remove(folder / "deck-calendar.txt");
  // With the file gone nothing is sent either, and the server saw only the single request from the
  // first valid address.
  EXPECT_EQ(pass_at(watch.next_fetch), std::nullopt);
  EXPECT_EQ(server.requests(), 1);
  const auto log = new_log();
  const std::string refused =
      "calendar: only https addresses are read - the one in deck-calendar.txt is not, so no calendar is shown";
  EXPECT_NE(log.find(refused), std::string::npos) << log;
  EXPECT_EQ(log.find(refused), log.rfind(refused)) << "logged once:\n" << log;
  EXPECT_EQ(log.find("secret-token"), std::string::npos) << log;
}

TEST_F(CalendarFeed, TheThreadSendsTheMeetingAndEndsWhenTheReceiverGoes) {
  server.respond(200, feed("Design review", now + 300, now + 1800));
  set_address(server.address("/basic.ics"));
  auto [sender, receiver] = make_channel<MeetingState>();
  std::optional<Receiver<MeetingState>> held(std::move(receiver));
  // calendar_thread runs as its own task on the folder, so the address file has to be written
  // before it starts.
  auto thread = std::async(std::launch::async, calendar_thread, folder, std::move(sender));

  std::vector<MeetingState> received;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // take_all drains whatever the thread has sent, and polling every 20 ms for up to 20 s waits for
  // its first fetch.
  while (received.empty() && std::chrono::steady_clock::now() < deadline) {
    received = held->take_all();
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0], MeetingState(meeting("Design review", now + 300, now + 1800)));

  // Dropping the receiver is what ends the thread, and wait_for times out if it keeps running.
  held.reset();
  EXPECT_EQ(thread.wait_for(5s), std::future_status::ready) << "the thread outlived the receiver";
}

}  // namespace
}  // namespace korrimand::calendar
