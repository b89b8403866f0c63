/*
 * Draws caption text in white on black into a 32-bit top-down DIB section with GDI, then returns
 * it as tightly packed RGB bytes. Font heights are tried in order, and the first one whose
 * word-wrapped text fits inside the margins is drawn. CaptionSurface owns the device context and
 * bitmap, so every early return releases them.
 */
#include "platform/text_icon.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {
namespace {

// The memory surface and what is selected into it, released in reverse order whatever happens.
struct CaptionSurface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old_bitmap = nullptr;
  ~CaptionSurface() {
    // A bitmap still selected into a device context cannot be deleted, so the original bitmap goes
    // back first.
    if (old_bitmap != nullptr) SelectObject(dc, old_bitmap);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
  }
};

HFONT caption_font(int height) {
  // A width of 0 and an empty face name let GDI choose a font matching the other attributes at
  // this height.
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"");
}

// DT_NOPREFIX keeps '&' as a literal character instead of an underline marker.
constexpr UINT caption_format = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;

}  // namespace

Result<CaptionPixels> draw_caption(std::string_view text, int width, int height, std::span<const int> font_heights,
                                   int margin) {
  CaptionSurface surface;
  surface.dc = CreateCompatibleDC(nullptr);
  if (surface.dc == nullptr) return fail("no memory device context for the caption");
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  surface.bitmap = CreateDIBSection(surface.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // A zero or negative width or height fails here, after the bitmap was attempted.
  if (surface.bitmap == nullptr || bits == nullptr || width <= 0 || height <= 0) {
    return fail("no bitmap for the caption");
  }
  surface.old_bitmap = SelectObject(surface.dc, surface.bitmap);
  const auto pixel_count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Each pixel takes 4 bytes, and 32-bit rows carry no padding. Zeroing the bits gives the black
  // background.
  std::memset(bits, 0, pixel_count * 4);
  SetTextColor(surface.dc, RGB(255, 255, 255));
  SetBkMode(surface.dc, TRANSPARENT);

  std::wstring wide = to_wide(text);
  // The text box is the area inside the margin on each side, so a width of 64 with a margin of 4
  // leaves 56.
  const int box_width = width - 2 * margin;
  const int box_height = height - 2 * margin;
  bool drawn = false;
  for (std::size_t at = 0; at < font_heights.size() && !drawn; ++at) {
    HFONT font = caption_font(font_heights[at]);
    if (font == nullptr) continue;
    HGDIOBJ old_font = SelectObject(surface.dc, font);
    RECT measured{0, 0, box_width, box_height};
    // DT_CALCRECT only measures. The box width sets where lines wrap, and the text's height comes
    // back in bottom; a word longer than the box widens right.
    DrawTextW(surface.dc, wide.data(), static_cast<int>(wide.size()), &measured, caption_format | DT_CALCRECT);
    const bool fits = measured.right <= box_width && measured.bottom <= box_height;
    // The last height is drawn even when it overflows, so "no font" arises only when every font
    // failed to be created.
    if (fits || at + 1 == font_heights.size()) {
      // Centres the text vertically: with a box height of 56 and a text height of 20, top is 4 +
      // 18 = 22. Text taller than the box starts above the margin and is clipped evenly.
      const int top = margin + (box_height - static_cast<int>(measured.bottom)) / 2;
      RECT box{margin, top, margin + box_width, top + static_cast<int>(measured.bottom)};
      DrawTextW(surface.dc, wide.data(), static_cast<int>(wide.size()), &box, caption_format);
      drawn = true;
    }
    SelectObject(surface.dc, old_font);
    DeleteObject(font);
  }
  if (!drawn) return fail("no font for the caption");
  // Pending GDI drawing must reach the bits before they are read directly.
  GdiFlush();
  CaptionPixels picture{width, height, std::vector<std::uint8_t>(pixel_count * 3)};
  const auto* source = static_cast<const std::uint8_t*>(bits);
  for (std::size_t pixel = 0; pixel < pixel_count; ++pixel) {
    // The DIB holds each pixel as blue, green, red and an unused byte, so the channels are swapped
    // into red, green, blue order.
    picture.rgb[pixel * 3] = source[pixel * 4 + 2];
    picture.rgb[pixel * 3 + 1] = source[pixel * 4 + 1];
    picture.rgb[pixel * 3 + 2] = source[pixel * 4];
  }
  return picture;
}

}  // namespace korrimand::platform
