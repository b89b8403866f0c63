/*
 * Checks path_of_file_uri: percent escapes decode to bytes, UTF-8 sequences included; "localhost"
 * counts as no host; a lone '%' stays literal; a remote host or another scheme gives no path.
 */
#include <gtest/gtest.h>

#include "base/utf8_path.h"
#include "platform/file_chooser.h"

namespace korrimand::platform {
namespace {

TEST(FileUri, GivesTheLocalPathWithItsEscapesDecoded) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///home/ann/fw.hex", "/home/ann/fw.hex"},
      {"file:///home/ann/my%20build%2Bfix.hex", "/home/ann/my build+fix.hex"},
      {"file:///home/ann/%E3%83%87%E3%83%83%E3%82%AF.korrimand", "/home/ann/\xe3\x83\x87\xe3\x83\x83\xe3\x82\xaf.korrimand"},
      {"file://localhost/tmp/a.hex", "/tmp/a.hex"},
      {"file:///tmp/100%", "/tmp/100%"},
      {"file://server/share/a.hex", std::nullopt},
      {"https://example.com/a.hex", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto path = path_of_file_uri(c.uri);
    // Paths are compared as UTF-8 text, and nullopt stands for no path.
    EXPECT_EQ(path ? std::optional(utf8_of(*path)) : std::nullopt, c.path) << c.uri;
  }
}

}  // namespace
}  // namespace korrimand::platform
