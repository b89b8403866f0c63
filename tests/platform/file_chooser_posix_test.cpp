// The file chooser through a desktop portal of the test's own on a private session bus.

#include "platform/file_chooser.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "support/bus_service_posix.h"
#include "support/session_bus.h"

namespace korrimand::platform {
namespace {

// Answers OpenFile with a request object and then its Response, as the portal does once the user
// has chosen (response 0 with the URI) or cancelled (response 1).
class FakePortal {
 public:
  // The service thread registers OpenFile at the portal's object path with this object as user
  // data, then takes the portal's well-known name. An empty string means it is ready; any other
  // text names what failed.
  FakePortal(std::uint32_t response, std::string uri) : response_(response), uri_(std::move(uri)) {
    service_.emplace([this](sd_bus* bus) -> std::string {
      if (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.FileChooser",
                                   vtable, this) < 0 ||
          sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) < 0) {
        return "the portal cannot take its name";
      }
      return "";
    });
  }
  // Locked because open_file writes asked_ on the service thread.
  std::string asked() {
    const std::lock_guard hold(lock_);
    return asked_;
  }

 private:
  // "name kind pattern kind pattern ..." for each filter, filters apart by " / ".
  static std::string read_filters(sd_bus_message* call) {
    // The call's reader stands at the variant of the filters entry. Each container entered here is
    // left again, so the caller's exit of the dict entry stays aligned.
    std::string filters;
    sd_bus_message_enter_container(call, 'v', "a(sa(us))");
    sd_bus_message_enter_container(call, 'a', "(sa(us))");
    while (sd_bus_message_enter_container(call, 'r', "sa(us)") > 0) {
      const char* name = nullptr;
      sd_bus_message_read(call, "s", &name);
      filters += (filters.empty() ? "" : " / ") + std::string(name);
      sd_bus_message_enter_container(call, 'a', "(us)");
      std::uint32_t kind = 9;
      const char* pattern = nullptr;
      while (sd_bus_message_read(call, "(us)", &kind, &pattern) > 0) filters += " " + std::to_string(kind) + " " + pattern;
      sd_bus_message_exit_container(call);
      sd_bus_message_exit_container(call);
    }
    sd_bus_message_exit_container(call);
    sd_bus_message_exit_container(call);
    return filters;
  }

  static int open_file(sd_bus_message* call, void* self_pointer, sd_bus_error*) {
    auto& self = *static_cast<FakePortal*>(self_pointer);
    const char* parent = nullptr;
    const char* title = nullptr;
    // The arguments follow the signature ssa{sv}: parent window, title, then the options dict.
    if (sd_bus_message_read(call, "ss", &parent, &title) < 0) return -EINVAL;
    std::string token;
    std::string filter;
    sd_bus_message_enter_container(call, 'a', "{sv}");
    while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(call, "s", &key);
      // handle_token is the last part of the request object's path.
      if (std::strcmp(key, "handle_token") == 0) {
        const char* value = nullptr;
        sd_bus_message_read(call, "v", "s", &value);
        token = value;
      } else if (std::strcmp(key, "filters") == 0) {
        filter = read_filters(call);
      } else {
        // An option that is not read must still be skipped, or the next entry would be read from
        // the wrong place.
        sd_bus_message_skip(call, "v");
      }
      sd_bus_message_exit_container(call);
    }
    // The request path uses the sender's unique name without its leading ':' and with dots made
    // underscores, so ":1.42" becomes "1_42".
    std::string sender = sd_bus_message_get_sender(call) + 1;
    for (auto& c : sender) c = c == '.' ? '_' : c;
    const auto request = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    {
      const std::lock_guard hold(self.lock_);
      self.asked_ = std::string(title) + " | " + filter;
    }
    auto* bus = sd_bus_message_get_bus(call);
    // The reply with the request path goes out before the Response signal on that path.
    const int r = sd_bus_reply_method_return(call, "o", request.c_str());
    if (r < 0) return r;
    // Response 0 carries a "uris" array with the one URI; any other response carries an empty
    // dict.
    if (self.response_ == 0) {
      return sd_bus_emit_signal(bus, request.c_str(), "org.freedesktop.portal.Request", "Response", "ua{sv}", 0U, 1,
                                "uris", "as", 1, self.uri_.c_str());
    }
    return sd_bus_emit_signal(bus, request.c_str(), "org.freedesktop.portal.Request", "Response", "ua{sv}",
                              self.response_, 0);
  }

  static constexpr sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("OpenFile", "ssa{sv}", "o", open_file, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };

  std::uint32_t response_;
  std::string uri_;
  std::mutex lock_;
  std::string asked_;
  // Declared last, so it is destroyed first and its thread stops before lock_ and asked_ go away.
  std::optional<test::BusServiceThread> service_;
};

const FileFilter hex_filter{"Firmware image (*.hex)", {"*.hex"}};

TEST(FileChooserPortal, GivesTheChosenFile) {
  test::PrivateSessionBus bus;
  // The %20 in the URI must come back as a space in the chosen path.
  FakePortal portal(0, "file:///home/ann/my%20build.hex");
  const auto chosen = choose_file_to_open("Choose a firmware image", hex_filter);
  ASSERT_TRUE(chosen) << chosen.error().render();
  ASSERT_TRUE(*chosen);
  EXPECT_EQ(**chosen, std::filesystem::path("/home/ann/my build.hex"));
  // The fake records the title and each filter, with every pattern arriving as kind 0.
  EXPECT_EQ(portal.asked(), "Choose a firmware image | Firmware image (*.hex) 0 *.hex");
}

TEST(FileChooserPortal, OffersEveryPatternOfAFilter) {
  test::PrivateSessionBus bus;
  FakePortal portal(0, "file:///home/ann/cat.gif");
  const auto chosen = choose_file_to_open("Choose an image", FileFilter{"Pictures", {"*.png", "*.gif", "*.ico"}});
  ASSERT_TRUE(chosen) << chosen.error().render();
  EXPECT_EQ(portal.asked(), "Choose an image | Pictures 0 *.png 0 *.gif 0 *.ico");
}

TEST(FileChooserPortal, ACancelChoosesNothing) {
  test::PrivateSessionBus bus;
  // Response 1 (cancel) is a success that holds no path, not an error.
  FakePortal portal(1, "");
  const auto chosen = choose_file_to_open("Choose a package", hex_filter);
  ASSERT_TRUE(chosen) << chosen.error().render();
  EXPECT_FALSE(*chosen);
}

TEST(FileChooserPortal, WithoutAPortalThereIsNoDialog) {
  // No FakePortal owns the name here, so the call fails and its reason follows the fixed prefix.
  test::PrivateSessionBus bus;
  const auto chosen = choose_file_to_open("Choose a package", hex_filter);
  ASSERT_FALSE(chosen);
  EXPECT_TRUE(chosen.error().render().starts_with("no file chooser answered: ")) << chosen.error().render();
}

}  // namespace
}  // namespace korrimand::platform
