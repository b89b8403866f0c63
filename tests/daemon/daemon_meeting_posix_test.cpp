// The next meeting on the deck, end to end: the daemon's calendar thread fetches a feed the test
// serves over https, the meeting tile shows its title and countdown, the dial its countdown ring, and
// a press on the tile opens the meeting's link with the desktop's opener (a stand-in on PATH), and a
// tile's "meeting_within" alternate turns on.

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "daemon/daemon_process.h"
#include "platform/files.h"
#include "support/https_server.h"
#include "support/utc_time.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;

std::string feed_time(std::chrono::system_clock::time_point at) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
  return test::utc_text(seconds, test::UtcLayout::feed) + "Z";
}

using DaemonMeeting = test::DaemonProcess;

TEST_F(DaemonMeeting, AMeetingFiveMinutesAheadShowsOnTheDeckAndItsTileJoinsIt) {
  test::HttpsServer server(scratch.path() / "certificate.pem");
  const auto start = std::chrono::system_clock::now() + 330s;
  server.respond(200, fmt::format("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Design review\r\nDTSTART:{}\r\n"
                                  "DTEND:{}\r\nDESCRIPTION:Join: <https://us02web.zoom.us/j/8551234?pwd=Qx>.\r\n"
                                  "END:VEVENT\r\nEND:VCALENDAR\r\n",
                                  feed_time(start), feed_time(start + 30min)));
  std::filesystem::create_directories(data() / "profiles");
  ASSERT_TRUE(platform::replace_file(data() / "deck-calendar.txt", server.address("/secret/basic.ics") + "\n"));
  ASSERT_TRUE(platform::replace_file(
      data() / "profiles" / "default.json",
      R"({"name": "default", "pages": [[{"label": "MEETING", "live": "meeting", "bg": "#0b525b",
          "tap": {"type": "join_meeting"}},
         {"label": "FREE", "bg": "#1d3557", "when": [{"cond": {"type": "meeting_within", "minutes": 10},
          "label": "SOON", "bg": "#e63946"}]}]]})"));
  const auto bin = scratch.path() / "bin";
  const auto opened = scratch.path() / "opened";
  std::filesystem::create_directories(bin);
  ASSERT_TRUE(platform::replace_file(bin / "xdg-open", "#!/bin/sh\necho \"$@\" > '" + opened.string() + "'\n"));
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  extra_environment = {"PATH=" + bin.string() + ":/usr/bin:/bin", "CURL_CA_BUNDLE=" + server.certificate().string(),
                       "NO_PROXY=*"};

  start_deck();
  ASSERT_EQ(korrimand({"sync"}).exit_code, 0);
  const auto idle = screenshot("idle.png");
  start_daemon();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)")) << output();

  // The ring lights clockwise from twelve o'clock for the part of the 10 minutes that is left (5 of
  // them): orange at three o'clock, the dial's face at nine.
  const auto ring_shown = [&] {
    const auto shot = screenshot("meeting.png");
    return near(pixel_at(shot, 274 + 38, 194 + 22), {0xFF, 0x8A, 0x3D}) &&
           !near(pixel_at(shot, 274 + 6, 194 + 22), {0xFF, 0x8A, 0x3D});
  };
  EXPECT_TRUE(eventually(ring_shown, 20s)) << output();
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(server.last_path(), "/secret/basic.ics");

  // The tile's face: the title in the main text colour where the idle face has none.
  const auto shot = screenshot("meeting.png");
  const auto bright_text = [](const Canvas& canvas) {
    int found = 0;
    for (int y = 14; y < 56; ++y) {
      for (int x = 0; x < 80; ++x) found += near(pixel_at(canvas, x, y), {0xEC, 0xF0, 0xF8}) ? 1 : 0;
    }
    return found;
  };
  EXPECT_EQ(bright_text(idle), 0);
  EXPECT_GT(bright_text(shot), 40);

  // The second tile's alternate holds for a meeting within ten minutes: its fill turns red.
  EXPECT_GT(share_near(idle, slot_rect(1), {0x1D, 0x35, 0x57}), 0.5);
  const auto soon_shown = [&] { return share_near(screenshot("meeting.png"), slot_rect(1), {0xE6, 0x39, 0x46}) > 0.5; };
  EXPECT_TRUE(eventually(soon_shown, 20s)) << output();

  ASSERT_EQ(ctl({"tap", "0"}).exit_code, 0);
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(opened); })) << output();
  EXPECT_EQ(test::read_text(opened), "https://us02web.zoom.us/j/8551234?pwd=Qx\n");
  EXPECT_EQ(output().find("secret"), std::string::npos) << output();
}

}  // namespace
}  // namespace korrimand
