// Meeting links in event text: each service, with the text around it, and hosts that only look alike.

#include "calendar/meeting_link.h"

#include <gtest/gtest.h>

namespace korrimand::calendar {
namespace {

TEST(MeetingLink, FindsEachServiceInItsText) {
  struct Case {
    std::string text;
    std::string link;
  };
  const Case cases[] = {
      {"Join: https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/0",
       "https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/0"},
      {"https://teams.live.com/meet/9876543210;", "https://teams.live.com/meet/9876543210"},
      {"Zoom <https://us02web.zoom.us/j/85512345678?pwd=QWxx>.", "https://us02web.zoom.us/j/85512345678?pwd=QWxx"},
      {"Zoom (dial-in below): https://zoom.us/j/123),", "https://zoom.us/j/123"},
      {"Google Meet: https://meet.google.com/abc-defg-hij. Or dial +1 555 0100",
       "https://meet.google.com/abc-defg-hij"},
      {"\"https://acme.webex.com/acme/j.php?MTID=m1\"", "https://acme.webex.com/acme/j.php?MTID=m1"},
      {"Room:\thttps://whereby.com/standup...", "https://whereby.com/standup"},
      {"https://ZOOM.US/j/5", "https://ZOOM.US/j/5"},
      {"https://zoom.us:443/j/6", "https://zoom.us:443/j/6"},
      // The first meeting link wins; other links are passed over.
      {"Agenda https://docs.example.com/a then https://meet.google.com/x and https://zoom.us/j/1",
       "https://meet.google.com/x"},
  };
  for (const auto& [text, link] : cases) EXPECT_EQ(find_meeting_link(text), link) << text;
}

TEST(MeetingLink, LookAlikesAndOtherSchemesAreNotMeetings) {
  const std::string cases[] = {
      "https://zoom.us.example.net/j/1",
      "https://evilzoom.us/j/1",
      "https://example.net/?next=https://zoom.us/j/1",
      "https://example.net/meet.google.com/abc",
      "https://zoom.us@example.net/j/1",
      "https://teams.microsoft.com.example.net/l/1",
      "https://meet.google.co/abc",
      "http://zoom.us/j/1",
      "HTTPS://zoom.us/j/1",
      "zoom.us/j/1",
      "",
  };
  for (const auto& text : cases) EXPECT_EQ(find_meeting_link(text), std::nullopt) << text;
}

TEST(MeetingLink, NamesAnAddressByItsHost) {
  EXPECT_EQ(address_host("https://Calendar.Example.com/ical/secret-token/basic.ics"), "calendar.example.com");
  EXPECT_EQ(address_host("https://user:pass@cal.example.com:8443/x"), "cal.example.com");
  EXPECT_EQ(address_host("https://cal.example.com?token=1"), "cal.example.com");
  EXPECT_EQ(address_host("no address"), "");
}

}  // namespace
}  // namespace korrimand::calendar
