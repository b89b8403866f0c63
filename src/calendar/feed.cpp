#include "calendar/feed.h"

#include <chrono>

#include "base/text.h"
#include "base/utf8.h"
#include "calendar/meeting_link.h"
#include "platform/files.h"
#include "platform/process.h"

namespace korrimand::calendar {
namespace {

// curl gives up after 20 seconds itself; this only catches a curl that hangs.
constexpr std::chrono::seconds fetch_limit{60};

// curl's messages name the host, but a redirect or a malformed address could put more of the
// address there: every appearance of it is cut to its host.
std::string without_address(std::string text, std::string_view address) {
  const auto host = address_host(address);
  for (auto at = text.find(address); at != std::string::npos; at = text.find(address, at + host.size())) {
    text.replace(at, address.size(), host);
  }
  return text;
}

}  // namespace

Result<std::optional<std::string>> calendar_address(std::string_view file_text) {
  for (const auto raw_line : split(file_text, '\n')) {
    const auto line = trim(raw_line);
    if (line.empty() || line.starts_with('#')) continue;
    std::string address(line);
    if (address.starts_with("webcal://")) address = "https://" + address.substr(9);
    if (!address.starts_with("https://")) {
      return fail("only https addresses are read - the one in {} is not, so no calendar is shown", address_file_name);
    }
    return address;
  }
  return std::nullopt;
}

Result<std::optional<std::string>> read_calendar_address(const std::filesystem::path& data_folder) {
  const auto file = data_folder / address_file_name;
  // Where the file system has no owners (a FAT stick) this fails; the address is still read.
  (void)platform::keep_private(file);
  const auto text = platform::read_file(file, address_file_limit);
  if (!text) return std::nullopt;
  return calendar_address(*text);
}

std::vector<std::string> fetch_arguments(std::string_view program, std::string_view address) {
  return {std::string(program), "-sS", "--proto", "=https", "-L", "--proto-redir", "=https",
          "--max-time", "20", std::string(address)};
}

Result<std::string> fetch_calendar(std::string_view address) {
  const auto argv = fetch_arguments(platform::web_request_program(), address);
  auto run = platform::run_program(argv, fetch_limit, most_feed_bytes);
  if (!run) return std::unexpected(run.error());
  if (run->exit_code != 0) {
    return fail("fetch failed: {}", without_address(std::string(trim(with_valid_utf8(run->errors))), address));
  }
  if (run->output_cut) {
    return fail("the calendar at {} is larger than {} MB", address_host(address), most_feed_bytes / (1024 * 1024));
  }
  if (run->output.find("BEGIN:VCALENDAR") == std::string::npos) {
    return fail("that URL did not return a calendar - check it is the ICS/secret address");
  }
  return std::move(run->output);
}

}  // namespace korrimand::calendar
