#pragma once
// Finding the video-meeting link in an event's text, and naming a web address by its host.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korrimand::calendar {

/// The services whose links count as meeting links: Microsoft Teams for work and for home, Zoom,
/// Google Meet, Webex and Whereby. A link's host must be one of these or end with "." and one of
/// these: "zoom.us.example.net" or "example.net/?zoom.us" is not a meeting.
inline constexpr std::array<std::string_view, 6> meeting_hosts{
    "teams.microsoft.com", "teams.live.com", "zoom.us", "meet.google.com", "webex.com", "whereby.com"};

/// The host of an address: between "://" and the first "/", "?" or "#", without a user part or a
/// port, ASCII letters lower-cased; empty when there is none.
[[nodiscard]] std::string address_host(std::string_view address);

/// The first https link in `text` to a meeting service. Words end at white space, "<", ">" and double
/// quotes; trailing ",", ".", ")" and ";" are not part of a link.
[[nodiscard]] std::optional<std::string> find_meeting_link(std::string_view text);

}  // namespace korrimand::calendar
