/*
 * Draws Studio's top and bottom bars and sets up the ImGui style, fonts and scale that they and
 * the rest of the window use. setup_studio_style must run before the first frame and again
 * whenever the scale changes. ui_scale and scaled read that scale back from the current font size,
 * so every length given at 96 DPI follows it. Each bar is a child window in the bar colour; its
 * right-hand group is placed by adding up the widths of its widgets and starting that far in from
 * the right edge. The status glyph and colour helpers map a StatusKind to what the deck status and
 * the status line print.
 */
#include <fmt/format.h>

#include "base/version.h"
#include "firmware/carried_firmware.h"
#include "studio/deck_jobs.h"
#include "studio/display_scale.h"
#include "studio/device_menu.h"
#include "studio/gui_probe.h"
#include "studio/session.h"
#include "studio/studio_view.h"
#include "studio/ui_font.h"

namespace korrimand::studio {
namespace {

ImVec4 rgba(ImU32 packed) { return ImGui::ColorConvertU32ToFloat4(packed); }

// A button whose hover text shows whether or not it is enabled.
bool bar_button(const char* label, bool enabled, const std::string& hover) {
  // A disabled button reports no click, so callers can act on the result without checking
  // `enabled` again.
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(label);
  ImGui::EndDisabled();
  note_item(label);
  hover_text(hover.c_str());
  return clicked;
}

void draw_word_mark(const StudioApp& app) {
  auto* draw = ImGui::GetWindowDrawList();
  const auto at = ImGui::GetCursorScreenPos();
  const float side = ImGui::GetTextLineHeight();
  // The rectangle goes straight into the draw list, which does not move the cursor; the Dummy
  // after it reserves the square so the text starts past it.
  draw->AddRectFilled(at, ImVec2(at.x + side, at.y + side), colour::accent, scaled(3));
  ImGui::Dummy(ImVec2(side, side));
  ImGui::SameLine();
  ImGui::TextUnformatted("KORRI");
  // No spacing, so the two colours read as one word.
  ImGui::SameLine(0, 0);
  ImGui::TextColored(rgba(colour::accent), "MAND");
  if (app.unsaved) {
    ImGui::SameLine();
    ImGui::TextColored(rgba(colour::warning), "\xe2\x96\xaa");
    note_item("unsaved mark");
    hover_text("unsaved changes - Ctrl+S");
  }
}

float text_button_width(const char* text) {
  // Text width plus the frame padding on both sides, which is the width ImGui gives a plain text
  // button.
  return ImGui::CalcTextSize(text).x + ImGui::GetStyle().FramePadding.x * 2;
}

void draw_deck_status(const StudioApp& app) {
  const auto [kind, text] = deck_status_text(app.deck.seen, carried_firmware_version());
  ImGui::TextColored(rgba(status_colour(kind)), "%s %s", status_glyph(kind), text.c_str());
  note_item("deck status");
}

}  // namespace

const char* status_glyph(StatusKind kind) {
  switch (kind) {
    case StatusKind::info: return "\xe2\x96\xab";
    case StatusKind::ok: return "\xe2\x96\xaa";
    case StatusKind::warning: return "!";
    case StatusKind::error: return "\xc3\x97";
  }
  // Reached only for a value outside the four kinds, and then prints nothing.
  return "";
}

ImU32 status_colour(StatusKind kind) {
  switch (kind) {
    case StatusKind::info: return colour::quiet;
    case StatusKind::ok: return colour::accent;
    case StatusKind::warning: return colour::warning;
    case StatusKind::error: return colour::error;
  }
  return colour::quiet;
}

void setup_studio_style(float scale) {
  auto& io = ImGui::GetIO();
  const float size = studio_font_size(scale);
  ImFontConfig base;
  base.SizePixels = size;
  // The default font is added first, so the fallback fonts merged below add their glyphs into it
  // instead of becoming separate fonts.
  io.Fonts->AddFontDefault(&base);
  // The Japanese font first; a later one only adds what the fonts before it lack (DejaVu's arrows).
  for (const auto& font : usable_fallback_fonts(platform::fallback_font_candidates())) {
    ImFontConfig merge;
    merge.MergeMode = true;
    const auto path = font.u8string();
    io.Fonts->AddFontFromFileTTF(reinterpret_cast<const char*>(path.c_str()), size, &merge, studio_glyph_ranges());
  }
  merge_carried_control_glyphs(*io.Fonts, size);
  // Keyboard navigation: arrows move the focus between controls, Space presses the focused one.
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  auto& style = ImGui::GetStyle();
  style = ImGuiStyle();  // from scratch: a second scale must not multiply the first
  ImGui::StyleColorsDark();
  style.WindowRounding = 0;
  style.FrameRounding = 3;
  style.Colors[ImGuiCol_WindowBg] = rgba(colour::panel);
  style.Colors[ImGuiCol_ChildBg] = rgba(colour::panel);
  style.Colors[ImGuiCol_PopupBg] = rgba(colour::bar);
  style.Colors[ImGuiCol_TextDisabled] = rgba(colour::quiet);
  style.Colors[ImGuiCol_CheckMark] = rgba(colour::accent);
  style.Colors[ImGuiCol_SliderGrab] = rgba(colour::accent);
  // The accent 0x00, 0xf4, 0xb0 as floats (0xf4/255 ≈ 0.957, 0xb0/255 ≈ 0.69), made translucent:
  // 0.25 for a selected header, 0.35 under the pointer.
  style.Colors[ImGuiCol_Header] = ImVec4(0.0F, 0.957F, 0.69F, 0.25F);
  style.Colors[ImGuiCol_HeaderHovered] = ImVec4(0.0F, 0.957F, 0.69F, 0.35F);
  // White, so the keyboard's place reads apart from the green selection and the red problem mark.
  style.Colors[ImGuiCol_NavHighlight] = rgba(colour::focus);
  // Scales every padding, spacing and rounding once, after the colours; because of the reset
  // above, it always starts from ImGui's unscaled defaults.
  style.ScaleAllSizes(scale);
}

// Derives the scale from the font instead of storing it: a font at twice its 96-DPI size gives 2,
// so scaled(16) is 32 pixels.
float ui_scale() { return ImGui::GetFontSize() / studio_font_size(1); }

float scaled(float length) { return length * ui_scale(); }

void draw_top_bar(StudioApp& app) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, colour::bar);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(scaled(16), scaled(8)));
  ImGui::BeginChild("top bar", ImVec2(0, scaled(top_bar_height)), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
  draw_word_mark(app);

  const auto blocked = save_blocked_reason(app);
  const auto carried = carried_firmware_version();
  const bool offer_firmware = firmware_update_offered(app.deck.seen, carried);
  const auto [deck_kind, deck_text] = deck_status_text(app.deck.seen, carried);
  const auto spacing = ImGui::GetStyle().ItemSpacing.x;
  // The right-hand group's width is the sum of each widget drawn after the SameLine below, plus
  // the item spacing between them. A widget added to the group must be added here too, or the
  // group runs past the right edge.
  float width = text_button_width("Sync to deck") + text_button_width("Save") + text_button_width("redo") +
                text_button_width("undo") + ImGui::CalcTextSize(deck_text.c_str()).x + scaled(20) + spacing * 6;
  // The optional pieces count only when they will be drawn.
  if (blocked) width += ImGui::CalcTextSize("!").x + spacing;
  if (offer_firmware) width += text_button_width("Update firmware") + spacing;
  // Starts the group so that it ends 16 (scaled) in from the right edge, matching the child's
  // horizontal padding.
  ImGui::SameLine(ImGui::GetWindowWidth() - scaled(16) - width);

  if (offer_firmware) {
    const auto hover = fmt::format("writes firmware {} to the deck - it restarts, and the card is re-synced after",
                                   format_version(*carried));
    // The firmware write stays disabled while the running job holds the deck.
    const bool deck_busy = app.job && app.job->holds_deck;
    if (bar_button("Update firmware", !deck_busy, hover)) start_firmware_write(app, std::nullopt);
    ImGui::SameLine();
  }
  draw_deck_status(app);
  if (blocked) {
    ImGui::SameLine();
    ImGui::TextColored(rgba(colour::warning), "!");
    note_item("blocked mark");
    hover_text(blocked->c_str());
  }
  ImGui::SameLine();
  // Undo and redo are enabled only while their stack holds a step.
  if (bar_button("undo", !app.undo_stack.empty(), undo_hover(app))) undo(app);
  ImGui::SameLine();
  if (bar_button("redo", !app.redo_stack.empty(), redo_hover(app))) redo(app);
  ImGui::SameLine();
  // Save and Sync share one condition: while save_blocked_reason gives a reason, both are disabled
  // and the "!" mark carries that reason as its hover text.
  if (bar_button("Save", !blocked, "Ctrl+S - writes the files, but does not touch the deck")) save(app);
  ImGui::SameLine();
  if (bar_button("Sync to deck", !blocked, "writes the profiles and pushes every changed icon to the deck")) {
    sync(app, false);
  }
  // The child ends before the pops so the pushed padding and colour apply to all of it; each push
  // is popped exactly once.
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

void draw_bottom_bar(StudioApp& app, StudioView& view) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, colour::bar);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(scaled(16), scaled(4)));
  ImGui::BeginChild("bottom bar", ImVec2(0, scaled(bottom_bar_height)), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
  // Evaluated against the current time every frame, so an ok message turns to "ready" without any
  // event.
  const auto shown = shown_status(app, Clock::now());
  ImGui::TextColored(rgba(status_colour(shown.kind)), "%s %s", status_glyph(shown.kind), shown.text.c_str());
  note_item("status line");

  const auto version = fmt::format("Korrimand {}", program_version);
  const auto spacing = ImGui::GetStyle().ItemSpacing.x;
  // The same right alignment as the top bar: 120 at 96 DPI, plus both button widths and the
  // version text, with four spacings.
  const float width = scaled(120) + text_button_width("device") + text_button_width("about") +
                      ImGui::CalcTextSize(version.c_str()).x + spacing * 4;
  ImGui::SameLine(ImGui::GetWindowWidth() - scaled(16) - width);
  draw_device_controls(app, view);
  ImGui::SameLine();
  ImGui::TextColored(rgba(colour::quiet), "%s", version.c_str());
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

}  // namespace korrimand::studio
