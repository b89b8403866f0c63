/*
 * Finds meeting links in event text: find_meeting_link splits the text into words, trims trailing
 * punctuation, and returns the first https word whose host, as address_host reads it, is one of
 * meeting_hosts or a subdomain of one.
 */
#include "calendar/meeting_link.h"

#include <algorithm>

#include "base/text.h"

namespace korrimand::calendar {
namespace {

bool ends_word(char c) { return is_space(c) || c == '<' || c == '>' || c == '"'; }

std::string_view without_trailing_marks(std::string_view word) {
  while (!word.empty() && std::string_view(",.);").find(word.back()) != std::string_view::npos) {
    word.remove_suffix(1);
  }
  return word;
}

bool is_meeting_host(std::string_view host) {
  return std::ranges::any_of(meeting_hosts, [&](std::string_view service) {
    // A subdomain must meet the service at a dot: with service example.com, x.example.com matches
    // and xexample.com does not.
    return host == service ||
           (host.size() > service.size() && host.ends_with(service) && host[host.size() - service.size() - 1] == '.');
  });
}

}  // namespace

std::string address_host(std::string_view address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return {};
  auto host = address.substr(scheme_end + 3);
  host = host.substr(0, host.find_first_of("/?#\\"));
  if (const auto user_end = host.rfind('@'); user_end != std::string_view::npos) host.remove_prefix(user_end + 1);
  if (!host.starts_with('[')) host = host.substr(0, host.find(':'));
  std::string lowered(host);
  std::ranges::transform(lowered, lowered.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return lowered;
}

std::optional<std::string> find_meeting_link(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && ends_word(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !ends_word(text[end])) ++end;
    const auto word = without_trailing_marks(text.substr(at, end - at));
    if (word.starts_with("https://") && is_meeting_host(address_host(word))) return std::string(word);
    at = end;
  }
  return std::nullopt;
}

}  // namespace korrimand::calendar
