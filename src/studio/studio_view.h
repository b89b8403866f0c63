#pragma once
// Studio's window as ImGui describes it every frame: the bars, the rail, the stage and the
// inspector, the modal dialogs and the close. The same frame runs in the real window and under the
// tests' driver; only the textures differ.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/gui_window.h"
#include "studio/face_cache.h"
#include "studio/stage_edits.h"
#include "studio/studio_app.h"

namespace korrimand::studio {

/// A tile cell as drawn this frame, for drops and the end of a drag.
struct CellOnScreen {
  TileSlot slot{};
  ImGuiID id = 0;
  ImVec2 min{};
  ImVec2 max{};
};

/// The window's own state beside the document: textures, panel sizes, this frame's drop targets.
struct StudioView {
  FaceCache faces{};
  std::map<const Entry*, CachedFace> library_faces{};
  void* strip_texture = nullptr;
  std::optional<ScreenSpec> strip_screen{};
  bool strip_drawn = false;
  // Both at 96 DPI, as the splitters leave them; drawn scaled.
  float inspector_width = 360;
  float profiles_height = 200;
  std::vector<CellOnScreen> cells{};
  std::optional<std::pair<ImVec2, ImVec2>> strip_rect{};
  bool focus_selected_cell = false;  ///< the keyboard moved the selection: its cell takes the focus
};

/// Heights of the window's bars at 96 DPI.
inline constexpr float top_bar_height = 40;
inline constexpr float bottom_bar_height = 30;

/// Colours of the dark style.
namespace colour {
inline constexpr ImU32 panel = IM_COL32(0x14, 0x16, 0x1d, 0xff);
inline constexpr ImU32 bar = IM_COL32(0x28, 0x2c, 0x38, 0xff);
inline constexpr ImU32 accent = IM_COL32(0x00, 0xf4, 0xb0, 0xff);
inline constexpr ImU32 quiet = IM_COL32(0x9a, 0xa0, 0xb0, 0xff);
inline constexpr ImU32 warning = IM_COL32(0xf8, 0xa4, 0x00, 0xff);
inline constexpr ImU32 error = IM_COL32(0xdc, 0x50, 0x50, 0xff);
inline constexpr ImU32 place = IM_COL32(0x00, 0x9f, 0xff, 0xff);
inline constexpr ImU32 focus = IM_COL32(0xff, 0xff, 0xff, 0xff);
}  // namespace colour

/// The glyph and colour of a status kind.
[[nodiscard]] const char* status_glyph(StatusKind kind);
[[nodiscard]] ImU32 status_colour(StatusKind kind);

/// Style and fonts for the display's scale (1 at 96 DPI), before the first frame and again when the
/// scale changes: the dark theme and a fallback font for other scripts, on an empty font atlas.
void setup_studio_style(float scale);

/// The interface's scale: the font's size over its size at 96 DPI.
[[nodiscard]] float ui_scale();
/// A length given at 96 DPI, at the interface's scale.
[[nodiscard]] float scaled(float length);

/// One frame of the whole window.
[[nodiscard]] platform::GuiFrameAnswer studio_frame(StudioApp& app, StudioView& view, const platform::GuiEvents& events);

// The regions, each drawn inside the frame's full-window ImGui window.
void draw_top_bar(StudioApp& app);
void draw_bottom_bar(StudioApp& app, StudioView& view);
void draw_rail(StudioApp& app, StudioView& view);
void draw_stage(StudioApp& app, StudioView& view);
void draw_inspector(StudioApp& app, StudioView& view);

/// The question before a page that holds tiles is deleted.
void draw_page_deletion_dialog(StudioApp& app);

/// Where a hover text opens: by the pointer, or held against the last item, below or above it, so
/// that it leaves what the user edits beside the item readable.
enum class HoverSide { pointer, below, above };

/// A hover text for the last item, shown also while it is disabled, once the pointer has rested on
/// the item for `hover_delay`; below or above the item it stays inside the current window's width.
void hover_text(const char* text, HoverSide side = HoverSide::pointer);
/// How long the pointer rests on an item before its hover text opens.
inline constexpr double hover_delay = 0.4;
/// The seconds left until a hover text that waits opens; nothing while none waits.
[[nodiscard]] std::optional<double> hover_wait();

/// What the keyboard asks of the open dialog this frame: Enter its default button, Escape to
/// cancel. Called inside the dialog; a dialog that is just opening answers nothing, so the key that
/// opened it cannot also answer it.
enum class DialogKey { none, confirm, cancel };
[[nodiscard]] DialogKey dialog_key();

/// Arrows, Delete and Ctrl+C/X/V on the selected tile, while the keyboard is on the stage; before
/// the frame draws, with the cells the last frame drew.
void handle_tile_keys(StudioApp& app, StudioView& view);

}  // namespace korrimand::studio
