#include "app/handoff.h"

#include <chrono>
#include <system_error>

#include "home/data_dir.h"
#include "platform/files.h"
#include "platform/handoff.h"

namespace korrimand {
namespace {

constexpr auto notice_limit = std::chrono::milliseconds(2000);

// A stale or unwritten request file would make the daemon flash another image than the one asked
// for, so the post happens only once the file says exactly what is meant.
bool prepare_flash_request_file(const std::filesystem::path& request_file,
                                const std::optional<std::filesystem::path>& file) {
  if (file) return platform::replace_file(request_file, file->string()).has_value();
  std::error_code error;
  std::filesystem::remove(request_file, error);
  return !error;
}

}  // namespace

bool daemon_running() { return platform::daemon_listening(); }

bool post_request(std::string_view name) { return platform::post_named_request(name); }

bool request_sync(bool everything) { return post_request(everything ? sync_all_request : sync_request); }

bool request_flash(const std::optional<std::filesystem::path>& file) {
  if (!daemon_running()) return false;
  const auto request_file = data_dir() / flash_request_file;
  if (!prepare_flash_request_file(request_file, file)) return false;
  if (post_request(flash_request)) return true;
  std::error_code ignored;
  std::filesystem::remove(request_file, ignored);
  return false;
}

std::string notice_payload(std::string_view source, std::string_view text) {
  std::string payload(source);
  payload.push_back('\0');
  payload.append(text);
  return payload;
}

Status send_notice(std::string_view source, std::string_view text) {
  const auto payload = notice_payload(source, text);
  if (!platform::send_tagged_payload(notice_tag, payload, notice_limit)) {
    return fail("no deck daemon is running to show it");
  }
  return {};
}

}  // namespace korrimand
