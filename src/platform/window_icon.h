#pragma once
// The icon of the window in front, from the first source that has one. Windows: WM_GETICON (big,
// then small2; 200 ms each, given up on a hung window), the class icons, the image's first icon at
// 64 x 64. Linux (X11): the window's _NET_WM_ICON (the size nearest 32 x 32 from above), else the
// icon its program's desktop entry names, in the hicolor theme or the pixmaps of the data folders.
// Turning the icon into the strip's picture is the core's (render/app_icon).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace korrimand::platform {

/// Width x height pixels, 4 bytes each (red, green, blue, straight alpha), rows top to bottom.
struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const IconPixels&) const = default;
};

/// An icon as found: its pixels, or a picture file the program names, for the caller to decode.
using WindowIcon = std::variant<IconPixels, std::filesystem::path>;

/// The icon of the window in front; `image_path` is its program's image as read with the window
/// (Windows takes the file's own icon from it, Linux matches it against desktop entries). Nothing
/// when no source has one, or there is no window in front.
[[nodiscard]] std::optional<WindowIcon> front_window_icon(std::string_view image_path);

}  // namespace korrimand::platform
