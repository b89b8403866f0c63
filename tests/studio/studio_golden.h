#pragma once
// Studio's window captures against their golden pictures in tests/data/studio, with a small
// tolerance for differences between OpenGL builds. KORRIMAND_UPDATE_GOLDEN=1 writes the capture as
// the new golden picture first (look at it before keeping it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/utf8_path.h"
#include "picture/image.h"
#include "platform/files.h"
#include "support/built_paths.h"
#include "support/whole_file.h"

namespace korrimand::test {

// A channel may differ a little anywhere, and a few pixels (anti-aliased glyph edges) may differ more.
inline constexpr int golden_channel_slack = 24;
inline constexpr double golden_share_off = 0.002;

[[nodiscard]] inline testing::AssertionResult matches_studio_golden(const std::filesystem::path& capture,
                                                                   const std::string& name) {
  const auto golden_dir = std::filesystem::path(test::built::test_data) / "studio";
  const auto golden_file = golden_dir / (name + ".png");
  auto captured_bytes = platform::read_file(capture, test::whole_file);
  if (!captured_bytes) return testing::AssertionFailure() << "no capture: " << captured_bytes.error().render();
  if (std::getenv("KORRIMAND_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden_dir);
    (void)platform::replace_file(golden_file, *captured_bytes);
  }
  auto golden_bytes = platform::read_file(golden_file, test::whole_file);
  if (!golden_bytes) return testing::AssertionFailure() << "no golden picture " << utf8_of(golden_file);
  const auto captured = decode_image(*captured_bytes);
  const auto golden = decode_image(*golden_bytes);
  if (!captured || !golden) return testing::AssertionFailure() << "a picture does not decode";
  if (captured->width != golden->width || captured->height != golden->height) {
    return testing::AssertionFailure() << "size " << captured->width << "x" << captured->height << ", golden "
                                       << golden->width << "x" << golden->height;
  }
  std::size_t off = 0;
  for (std::size_t at = 0; at < captured->rgba.size(); at += 4) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      if (std::abs(captured->rgba[at + channel] - golden->rgba[at + channel]) > golden_channel_slack) {
        ++off;
        break;
      }
    }
  }
  const auto share = static_cast<double>(off) / static_cast<double>(captured->rgba.size() / 4);
  if (share > golden_share_off) {
    const auto kept = std::filesystem::temp_directory_path() / ("korrimand-studio-" + name + ".png");
    (void)platform::replace_file(kept, *captured_bytes);
    return testing::AssertionFailure() << off << " pixels differ from " << utf8_of(golden_file)
                                       << " (the capture is kept at " << utf8_of(kept) << ")";
  }
  return testing::AssertionSuccess();
}

}  // namespace korrimand::test
