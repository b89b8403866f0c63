// The front window's icon on Windows (run under Wine): windows of the test's own with a class icon,
// an icon of their own, an icon whose transparency is in its mask, and a picture file's icon.

#include "platform/window_icon.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>

#include "platform/win32/wide_text.h"
#include "support/built_paths.h"

namespace korrimand::platform {
namespace {

// One RGBA pixel. The defaulted == compares all four channels, so a wrong alpha alone fails a
// check.
struct Pixel {
  std::uint8_t red, green, blue, alpha;
  bool operator==(const Pixel&) const = default;
};

// rgba holds rows of `width` pixels, four bytes each. For width 32, (16, 16) starts at
// (16·32+16)·4 = 2112. The caller keeps x and y inside the picture.
Pixel pixel_of(const IconPixels& icon, int x, int y) {
  const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.width) + static_cast<std::size_t>(x)) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

// A 32 x 32 icon: `colour` inside a 4-pixel margin. With alpha, the margin is transparent by its
// alpha and the mask is all clear; without, every alpha is 0 and the mask's set bits hide the margin.
HICON make_icon(COLORREF colour, bool with_alpha) {
  constexpr int side = 32;
  BITMAPINFO info{};
  // A negative height makes the DIB top-down, so row 0 is the top. With 32 bits and BI_RGB, each
  // pixel is one 0xAARRGGBB word.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP colour_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // One mask bit per pixel: 32·32/8 = 128 bytes, and each 4-byte row is already the even width
  // CreateBitmap expects.
  std::array<std::uint8_t, side * side / 8> mask_bits{};
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const bool inside = x >= 4 && y >= 4 && x < side - 4 && y < side - 4;
      // COLORREF keeps red in its low byte while the DIB wants it in bits 16–23. RGB(255,0,0)
      // becomes 0x00FF0000.
      const std::uint32_t bgr = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
      const std::uint32_t alpha = with_alpha && inside ? 0xFF000000u : 0u;
      pixels[y * side + x] = inside ? (bgr | alpha) : 0u;
      // Bits run from the most significant down. Pixel (1, 1) lands in byte (32+1)/8 = 4 as 0x40.
      // A set bit marks the margin as transparent.
      if (!inside && !with_alpha) mask_bits[static_cast<std::size_t>(y * side + x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  const HBITMAP mask = CreateBitmap(side, side, 1, 1, mask_bits.data());
  ICONINFO parts{TRUE, 0, 0, mask, colour_bitmap};
  const HICON icon = CreateIconIndirect(&parts);
  // CreateIconIndirect copies the bitmaps, so they can be deleted once the icon exists.
  DeleteObject(colour_bitmap);
  DeleteObject(mask);
  return icon;
}

// A top-level window of a class of its own, with the class icons given, in front if it can be.
class IconWindow {
 public:
  // Each test passes its own class name, since registering a name a second time fails and the
  // first class would keep its icon.
  IconWindow(const wchar_t* class_name, HICON class_icon) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name;
    window_class.hIcon = class_icon;
    window_class.hIconSm = class_icon;
    RegisterClassExW(&window_class);
    window_ = CreateWindowExW(0, class_name, L"Icon test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    // The window may be refused the foreground; tests check in_front and skip.
    SetForegroundWindow(window_);
    // Pending messages are handled so creation and activation have taken effect before anything
    // reads the foreground window.
    pump();
  }
  ~IconWindow() {
    DestroyWindow(window_);
    // Destruction is pumped through before the next test opens its window.
    pump();
  }
  IconWindow(const IconWindow&) = delete;
  IconWindow& operator=(const IconWindow&) = delete;

  HWND handle() const { return window_; }
  bool in_front() const { return GetForegroundWindow() == window_; }

  static void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

 private:
  HWND window_ = nullptr;
};

// A failed lookup or a file-path result yields a default IconPixels, so callers fail on its size
// instead of reading pixels.
IconPixels front_pixels(std::string_view image_path) {
  auto icon = front_window_icon(image_path);
  if (!icon || !std::holds_alternative<IconPixels>(*icon)) return {};
  return std::get<IconPixels>(*icon);
}

const Pixel red{255, 0, 0, 255};
const Pixel blue{0, 0, 255, 255};
const Pixel transparent{0, 0, 0, 0};

TEST(WindowIcon, TheClassIconWhenTheWindowHasNoneOfItsOwn) {
  const HICON icon = make_icon(RGB(255, 0, 0), true);
  const IconWindow window(L"KorrimandIconClass", icon);
  if (!window.in_front()) GTEST_SKIP() << "Wine under Xvfb put no window of ours in front";
  const auto pixels = front_pixels("");
  ASSERT_GT(pixels.width, 0);
  // The centre is taken from the returned size, because the backend may hand back a size other
  // than 32.
  EXPECT_EQ(pixel_of(pixels, pixels.width / 2, pixels.height / 2), red);
  // (0, 0) lies in the margin, made transparent by the alpha channel alone.
  EXPECT_EQ(pixel_of(pixels, 0, 0).alpha, 0);
  DestroyIcon(icon);
}

TEST(WindowIcon, TheWindowsOwnIconComesFirstAndItsMaskGivesTheAlpha) {
  const HICON class_icon = make_icon(RGB(255, 0, 0), true);
  const HICON own = make_icon(RGB(0, 0, 255), false);
  const IconWindow window(L"KorrimandIconOwn", class_icon);
  if (!window.in_front()) GTEST_SKIP() << "Wine under Xvfb put no window of ours in front";
  // The window's own large icon takes priority over the class icon. It has no alpha, so the
  // margin's transparency can come only from the mask.
  SendMessageW(window.handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(own));
  const auto pixels = front_pixels("");
  ASSERT_EQ(pixels.width, 32);
  EXPECT_EQ(pixel_of(pixels, 16, 16), blue);
  // (1, 1) is masked and reads all zeros, while (4, 4) is the first inside pixel and must be
  // opaque: the mask's edge lands exactly on the margin.
  EXPECT_EQ(pixel_of(pixels, 1, 1), transparent);
  EXPECT_EQ(pixel_of(pixels, 4, 4), blue);
  DestroyIcon(own);
  DestroyIcon(class_icon);
}

TEST(WindowIcon, TheImagesOwnIconWhenNeitherWindowNorClassHasOne) {
  // With no icon on the window or its class, the image path passed in is the only source.
  const IconWindow window(L"KorrimandIconNone", nullptr);
  if (!window.in_front()) GTEST_SKIP() << "Wine under Xvfb put no window of ours in front";
  const std::string windows_assets = std::string(test::built::source_dir) + "/../assets/windows/";
  const std::string ico = windows_assets + "tray-connected.ico";
  const auto pixels = front_pixels(ico);
  EXPECT_EQ(pixels.width, 64);
  EXPECT_EQ(pixels.height, 64);
  // A path to no file yields no value rather than an empty picture.
  EXPECT_FALSE(front_window_icon(windows_assets + "missing.ico").has_value());
}

}  // namespace
}  // namespace korrimand::platform
