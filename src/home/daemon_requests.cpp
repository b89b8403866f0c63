#include "home/daemon_requests.h"

#include <chrono>
#include <system_error>

#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "handoff/handoff_message.h"
#include "platform/daemon_channel.h"
#include "platform/files.h"

namespace korrimand {
namespace {

constexpr std::string_view no_daemon = "no deck daemon is running";
constexpr std::string_view no_daemon_for_notice = "no deck daemon is running to show it";

// Delivers the message within the hand-off's limit. A daemon that is there but did not take the
// message keeps its own reason: it must not read as no daemon at all.
Result<HandOff> deliver(const handoff::Message& message) {
  const auto deadline = std::chrono::steady_clock::now() + handoff::answer_limit;
  auto delivery = platform::send_to_daemon(message, deadline);
  if (!delivery) return std::unexpected(delivery.error());
  return *delivery == platform::Delivery::no_daemon ? HandOff::no_daemon : HandOff::taken;
}

Result<HandOff> post_request(std::string_view name) { return deliver(handoff::NamedRequest{std::string(name)}); }

// Only a daemon that took the request is success.
Status taken_or(Result<HandOff> handed, std::string_view no_daemon_message) {
  if (!handed) return std::unexpected(handed.error());
  if (*handed == HandOff::no_daemon) return fail("{}", no_daemon_message);
  return {};
}

// A stale or unwritten request file would make the daemon flash another image than the one asked
// for, so the post happens only once the file says exactly what is meant.
Status prepare_flash_request_file(const std::filesystem::path& request_file,
                                  const std::optional<std::filesystem::path>& file) {
  if (file) return context(platform::replace_file(request_file, utf8_of(*file)), "writing {}", utf8_of(request_file));
  std::error_code error;
  std::filesystem::remove(request_file, error);
  if (error) return fail("removing {}: {}", utf8_of(request_file), error.message());
  return {};
}

}  // namespace

bool daemon_running() { return platform::daemon_listening().value_or(false); }

Result<HandOff> hand_sync(bool everything) {
  return post_request(everything ? handoff::sync_all_request : handoff::sync_request);
}

Result<HandOff> hand_flash(const std::optional<std::filesystem::path>& file) {
  if (!daemon_running()) return HandOff::no_daemon;
  const auto request_file = data_dir() / handoff::flash_request_file;
  if (auto prepared = prepare_flash_request_file(request_file, file); !prepared) {
    return std::unexpected(prepared.error());
  }
  auto posted = post_request(handoff::flash_request);
  if (!posted || *posted != HandOff::taken) {
    std::error_code ignored;
    std::filesystem::remove(request_file, ignored);
  }
  return posted;
}

Status request_sync(bool everything) { return taken_or(hand_sync(everything), no_daemon); }

Status request_flash(const std::optional<std::filesystem::path>& file) {
  return taken_or(hand_flash(file), no_daemon);
}

Status send_notice(std::string_view source, std::string_view text) {
  const handoff::Notice notice{std::string(source), std::string(text)};
  auto payload = handoff::notice_payload(notice);
  if (payload.size() > handoff::max_payload_size) {
    return fail("the notice is too long ({} bytes with its source; at most {})", payload.size(),
                handoff::max_payload_size);
  }
  return taken_or(deliver(handoff::TaggedPayload{handoff::notice_tag, std::move(payload)}), no_daemon_for_notice);
}

}  // namespace korrimand
