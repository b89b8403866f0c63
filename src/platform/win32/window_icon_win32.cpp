#include "platform/window_icon.h"

// The front window's icon through the user32 calls in their order; an icon's pixels through
// GetIconInfo and GetDIBits. Icons the window or its class hold belong to them and are not
// destroyed here; the one taken from the image file is ours and is.

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {
namespace {

constexpr UINT answer_ms = 200;
constexpr LONG most_icon_side = 512;
constexpr int file_icon_side = 64;
constexpr std::size_t most_path_units = 259;

// The bitmap's pixels as 32-bit top-down rows (blue, green, red, alpha); nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> bitmap_rows(HBITMAP bitmap, LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != height) return std::nullopt;
  return pixels;
}

// The icon as RGBA: its colour bitmap's alpha when any pixel has one, else the mask's (a set bit
// is transparent). An icon without a colour bitmap, or larger than 512 x 512, cannot be read.
std::optional<IconPixels> read_icon(HICON icon) {
  ICONINFO parts{};
  if (icon == nullptr || !GetIconInfo(icon, &parts)) return std::nullopt;
  std::optional<IconPixels> read;
  BITMAP colour{};
  if (parts.hbmColor != nullptr && GetObjectW(parts.hbmColor, sizeof colour, &colour) != 0 && colour.bmWidth > 0 &&
      colour.bmHeight > 0 && colour.bmWidth <= most_icon_side && colour.bmHeight <= most_icon_side) {
    const auto pixels = bitmap_rows(parts.hbmColor, colour.bmWidth, colour.bmHeight);
    const auto mask = parts.hbmMask != nullptr ? bitmap_rows(parts.hbmMask, colour.bmWidth, colour.bmHeight)
                                               : std::nullopt;
    if (pixels) {
      bool has_alpha = false;
      for (std::size_t at = 3; at < pixels->size(); at += 4) has_alpha = has_alpha || (*pixels)[at] != 0;
      IconPixels icon_pixels{colour.bmWidth, colour.bmHeight, {}};
      icon_pixels.rgba.reserve(pixels->size());
      for (std::size_t at = 0; at < pixels->size(); at += 4) {
        const bool masked_out = mask && (*mask)[at] != 0;
        const std::uint8_t alpha = has_alpha ? (*pixels)[at + 3] : (masked_out ? 0 : 255);
        icon_pixels.rgba.insert(icon_pixels.rgba.end(), {(*pixels)[at + 2], (*pixels)[at + 1], (*pixels)[at], alpha});
      }
      read = std::move(icon_pixels);
    }
  }
  if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
  if (parts.hbmMask != nullptr) DeleteObject(parts.hbmMask);
  return read;
}

// A window that does not answer within 200 ms gives no icon; a hung one is not waited for at all.
HICON asked_icon(HWND window, WPARAM kind) {
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(window, WM_GETICON, kind, 0, SMTO_ABORTIFHUNG, answer_ms, &answer) == 0) return nullptr;
  return reinterpret_cast<HICON>(answer);
}

std::optional<IconPixels> file_icon(std::string_view image_path) {
  const auto path = to_wide(image_path);
  if (path.empty() || path.size() > most_path_units) return std::nullopt;
  HICON icon = nullptr;
  UINT id = 0;
  const UINT found = PrivateExtractIconsW(path.c_str(), 0, file_icon_side, file_icon_side, &icon, &id, 1, 0);
  if (found == 0 || found == 0xFFFFFFFF || icon == nullptr) return std::nullopt;
  auto read = read_icon(icon);
  DestroyIcon(icon);
  return read;
}

}  // namespace

std::optional<WindowIcon> front_window_icon(std::string_view image_path) {
  const HWND window = GetForegroundWindow();
  if (window == nullptr) return std::nullopt;
  for (const WPARAM kind : {WPARAM{ICON_BIG}, WPARAM{ICON_SMALL2}}) {
    if (auto icon = read_icon(asked_icon(window, kind))) return WindowIcon(std::move(*icon));
  }
  for (const int index : {GCLP_HICON, GCLP_HICONSM}) {
    if (auto icon = read_icon(reinterpret_cast<HICON>(GetClassLongPtrW(window, index)))) return WindowIcon(std::move(*icon));
  }
  if (auto icon = file_icon(image_path)) return WindowIcon(std::move(*icon));
  return std::nullopt;
}

}  // namespace korrimand::platform
