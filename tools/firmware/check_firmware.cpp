// Run by CMake when it configures: checks the firmware image that the build is asked to carry
// (KORRIMAND_FIRMWARE_HEX) and its version (KORRIMAND_FIRMWARE_VERSION) with the program's own
// Intel HEX reader, so a broken image stops the build instead of reaching a deck.
// Usage: check_firmware IMAGE.hex X.Y.Z
// Prints the version as the program will show it and exits 0, or prints why not and exits 1.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/error.h"
#include "firmware/intel_hex.h"
#include "base/version.h"

namespace {

using korrimand::Version;

constexpr std::uintmax_t max_hex_file_size = 1'048'576;
// The deck firmware's build marks its image with this text, the version and a NUL.
constexpr std::string_view version_mark = "KORRIMAND-FW ";

korrimand::Result<std::string> read_text(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return korrimand::fail("reading {}: {}", path.string(), error.message());
  if (size > max_hex_file_size) return korrimand::fail("{} is {} bytes - that is not an Intel HEX file", path.string(), size);
  std::ifstream file(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) return korrimand::fail("reading {}: the read failed", path.string());
  return text;
}

// The first well-formed version mark in the image, if any.
std::optional<Version> marked_version(const std::vector<std::uint8_t>& image) {
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  for (auto at = bytes.find(version_mark); at != std::string_view::npos; at = bytes.find(version_mark, at + 1)) {
    const auto start = at + version_mark.size();
    const auto end = bytes.find('\0', start);
    if (end == std::string_view::npos) break;
    if (auto version = korrimand::parse_version(bytes.substr(start, end - start))) return version;
  }
  return std::nullopt;
}

korrimand::Result<Version> check(const std::filesystem::path& path, std::string_view version_text) {
  const auto version = korrimand::parse_version(version_text);
  if (!version) {
    return korrimand::fail("KORRIMAND_FIRMWARE_VERSION must be three numbers 0-255 written X.Y.Z, not \"{}\"", version_text);
  }
  auto text = read_text(path);
  if (!text) return std::unexpected(korrimand::wrap(text.error(), "KORRIMAND_FIRMWARE_HEX"));
  auto image = korrimand::parse_hex(*text);
  if (!image) return korrimand::fail(korrimand::wrap(image.error(), fmt::format("KORRIMAND_FIRMWARE_HEX: in {}", path.string())));
  // A deck that reports another version than the one the program carries would be offered the same
  // update for ever.
  if (const auto marked = marked_version(*image); marked && *marked != *version) {
    return korrimand::fail("{} is marked {}{} but KORRIMAND_FIRMWARE_VERSION is {}", path.string(), version_mark,
                           korrimand::format_version(*marked), korrimand::format_version(*version));
  }
  return *version;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fmt::print("usage: check_firmware IMAGE.hex X.Y.Z\n");
    return 2;
  }
  const auto checked = check(argv[1], argv[2]);
  if (!checked) {
    fmt::print("{}", checked.error().render());
    return 1;
  }
  fmt::print("{}", korrimand::format_version(*checked));
  return 0;
}
