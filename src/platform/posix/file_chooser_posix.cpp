/*
 * Asks the desktop's file-chooser portal, over the user's session bus, for one file to open and
 * blocks until the user answers. choose_file_to_open first subscribes to the Response signal on
 * the path that request_path works out. It then sends OpenFile with the options from
 * append_options and runs the bus until on_response marks the shared ChooserWait answered.
 * read_response_uris fills in the chosen path from the signal's results. A cancel or any other
 * response code yields an empty optional, and an answer that does not read becomes an error.
 */
#include "platform/file_chooser.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fmt/format.h>

namespace korrimand::platform {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* chooser_interface = "org.freedesktop.portal.FileChooser";
// The portal answers the user's choice as a Response signal on a request object of its own.
constexpr std::uint32_t response_chosen = 0;
constexpr std::uint32_t response_cancelled = 1;

struct BusClose {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

struct ChooserWait {
  bool answered = false;
  // Starts at a code that is neither chosen nor cancelled.
  std::uint32_t response = 2;
  std::optional<std::filesystem::path> chosen{};
  std::string problem{};
};

Error bus_error(std::string_view what, int code) {
  // sd-bus returns failures as negative errno values, so the code is negated before strerror:
  // -ENOENT is reported with ENOENT's message.
  return Error{fmt::format("{}: {}", what, std::strerror(-code)), nullptr};
}

// Reads the results dictionary of a Response for its "uris" entry; the rest is skipped.
int read_response_uris(sd_bus_message* message, ChooserWait& wait) {
  int r = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}");
  if (r < 0) return r;
  // Each entry is entered, its key read, and its value read or skipped before the entry is exited;
  // enter returns 0 at the array's end, which ends the loop.
  while ((r = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read(message, "s", &key)) < 0) return r;
    if (std::strcmp(key, "uris") == 0) {
      if ((r = sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, "as")) < 0) return r;
      if ((r = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "s")) < 0) return r;
      const char* uri = nullptr;
      while ((r = sd_bus_message_read(message, "s", &uri)) > 0) {
        // Only the first URI that gives chosen a value is kept; the rest are still read so the
        // containers can be exited.
        if (!wait.chosen) wait.chosen = path_of_file_uri(uri);
      }
      if (r < 0) return r;
      // Leaves the string array, then the variant.
      if ((r = sd_bus_message_exit_container(message)) < 0) return r;
      if ((r = sd_bus_message_exit_container(message)) < 0) return r;
    } else if ((r = sd_bus_message_skip(message, "v")) < 0) {
      return r;
    }
    if ((r = sd_bus_message_exit_container(message)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(message);
}

int on_response(sd_bus_message* message, void* data, sd_bus_error*) {
  auto& wait = *static_cast<ChooserWait*>(data);
  wait.answered = true;
  if (const int r = sd_bus_message_read(message, "u", &wait.response); r < 0) {
    wait.problem = "the file chooser's answer did not read";
    // The handler returns 0 in every case so sd_bus_process carries on; a read failure reaches the
    // waiting loop through problem.
    return 0;
  }
  if (wait.response == response_chosen && read_response_uris(message, wait) < 0) {
    wait.problem = "the file chooser's answer did not read";
  }
  return 0;
}

// The request object's path is known before the call ("request/{sender}/{token}", the sender's
// unique name without ':' and with '.' as '_'), so the match is in place before the portal can answer.
std::string request_path(sd_bus* bus, std::string_view token) {
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus, &unique) < 0 || unique == nullptr) return {};
  // For a unique name ":1.42" the sender segment becomes "1_42".
  std::string sender(unique[0] == ':' ? unique + 1 : unique);
  for (auto& c : sender) c = c == '.' ? '_' : c;
  return fmt::format("{}/request/{}/{}", portal_path, sender, token);
}

int append_options(sd_bus_message* call, std::string_view token, const FileFilter& filter) {
  int r = sd_bus_message_open_container(call, SD_BUS_TYPE_ARRAY, "{sv}");
  if (r < 0) return r;
  const std::string token_text(token);
  if ((r = sd_bus_message_append(call, "{sv}", "handle_token", "s", token_text.c_str())) < 0) return r;
  // Sent as true, so the portal is asked to make the dialog modal.
  if ((r = sd_bus_message_append(call, "{sv}", "modal", "b", 1)) < 0) return r;
  // filters: a(sa(us)), each a name and its patterns (0: a glob).
  if ((r = sd_bus_message_open_container(call, SD_BUS_TYPE_DICT_ENTRY, "sv")) < 0) return r;
  if ((r = sd_bus_message_append(call, "s", "filters")) < 0) return r;
  if ((r = sd_bus_message_open_container(call, SD_BUS_TYPE_VARIANT, "a(sa(us))")) < 0) return r;
  if ((r = sd_bus_message_open_container(call, SD_BUS_TYPE_ARRAY, "(sa(us))")) < 0) return r;
  if ((r = sd_bus_message_open_container(call, SD_BUS_TYPE_STRUCT, "sa(us)")) < 0) return r;
  if ((r = sd_bus_message_append(call, "s", filter.name.c_str())) < 0) return r;
  if ((r = sd_bus_message_open_container(call, SD_BUS_TYPE_ARRAY, "(us)")) < 0) return r;
  for (const auto& pattern : filter.patterns) {
    if ((r = sd_bus_message_append(call, "(us)", 0u, pattern.c_str())) < 0) return r;
  }
  for (int level = 0; level < 4; ++level) {  // the patterns, the filter, the filters, the variant
    if ((r = sd_bus_message_close_container(call)) < 0) return r;
  }
  // Closes the filters dict entry, then the options array itself.
  if ((r = sd_bus_message_close_container(call)) < 0) return r;
  return sd_bus_message_close_container(call);
}

}  // namespace

Result<std::optional<std::filesystem::path>> choose_file_to_open(std::string_view title, const FileFilter& filter) {
  sd_bus* opened = nullptr;
  if (const int r = sd_bus_open_user(&opened); r < 0) return std::unexpected(bus_error("no session bus", r));
  const std::unique_ptr<sd_bus, BusClose> bus(opened);

  // Gives each call in this process its own handle_token, and so its own request path.
  static std::atomic<unsigned> counter{0};
  const auto token = fmt::format("korrimand{}", ++counter);
  const auto handle = request_path(bus.get(), token);
  ChooserWait wait;
  sd_bus_slot* slot = nullptr;
  const auto match = fmt::format("type='signal',interface='org.freedesktop.portal.Request',member='Response',path='{}'", handle);
  if (const int r = sd_bus_add_match(bus.get(), &slot, match.c_str(), on_response, &wait); r < 0) {
    return std::unexpected(bus_error("watching the file chooser", r));
  }
  // Declared after wait, so the slot is unreffed, and on_response can no longer be called with it,
  // before wait goes out of scope.
  const std::unique_ptr<sd_bus_slot, sd_bus_slot* (*)(sd_bus_slot*)> slot_owner(slot, sd_bus_slot_unref);

  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus.get(), &call, portal_name, portal_path, chooser_interface, "OpenFile");
  if (r < 0) return std::unexpected(bus_error("asking for the file chooser", r));
  const std::unique_ptr<sd_bus_message, sd_bus_message* (*)(sd_bus_message*)> call_owner(call, sd_bus_message_unref);
  const std::string title_text(title);
  // OpenFile takes a parent window identifier, sent empty, then the title, then the options
  // dictionary.
  if ((r = sd_bus_message_append(call, "ss", "", title_text.c_str())) < 0 || (r = append_options(call, token, filter)) < 0) {
    return std::unexpected(bus_error("asking for the file chooser", r));
  }
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, a C compound literal that C++ does not have
  sd_bus_message* reply = nullptr;
  // A timeout of 0 takes sd-bus's default. The reply is released at once because the request path
  // is already known.
  r = sd_bus_call(bus.get(), call, 0, &error, &reply);
  sd_bus_message_unref(reply);
  if (r < 0) {
    auto failure = Error{fmt::format("no file chooser answered: {}", error.message ? error.message : std::strerror(-r)), nullptr};
    sd_bus_error_free(&error);
    return std::unexpected(std::move(failure));
  }
  // The user takes as long as they like; the portal's dialog is modal to nothing of ours.
  while (!wait.answered) {
    // A positive result means a message was handled and more may be pending, so processing runs
    // again before waiting.
    r = sd_bus_process(bus.get(), nullptr);
    if (r < 0) return std::unexpected(bus_error("waiting for the file chooser", r));
    if (r > 0) continue;
    // An interrupted wait simply goes round the loop again.
    if ((r = sd_bus_wait(bus.get(), UINT64_MAX)) < 0 && r != -EINTR) {
      return std::unexpected(bus_error("waiting for the file chooser", r));
    }
  }
  // A reading problem is reported before the response code is looked at.
  if (!wait.problem.empty()) return fail("{}", wait.problem);
  if (wait.response == response_cancelled) return std::optional<std::filesystem::path>{};
  // Any other response code ends with no file, as a cancel does.
  if (wait.response != response_chosen) return std::optional<std::filesystem::path>{};
  // Still empty if the answer was chosen but carried no URI that gave a path.
  return wait.chosen;
}

}  // namespace korrimand::platform
