/*
 * Edits a colour text through three inputs that all write the same string: a swatch that opens a
 * popup picker, a text field checked by `check_colour_text`, and a row of preset swatches. The
 * picker works on floats from 0 to 1, taken from the parsed text, and writes "#rrggbb" back only
 * when its rounded bytes make a different text. An edit from the picker or a preset erases the
 * entry under the label in `state.refused`, because the text it writes always parses as a colour.
 */
#include "studio/colour_picker.h"

#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "profile/profile_rules.h"
#include "studio/gui_probe.h"
#include "studio/inspector_fields.h"
#include "studio/studio_view.h"

namespace korrimand::studio {
namespace {

constexpr float picker_width = 220;
constexpr float swatch_side = 22;

// Clamps, then rounds to the nearest byte: 0.5 gives `lround(127.5)` = 128, and anything above 1
// gives 255.
std::uint8_t channel_byte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0F, 1.0F) * 255.0F));
}

bool draw_presets(const std::string& label, std::string& colour, std::span<const std::string_view> presets) {
  bool changed = false;
  for (std::size_t index = 0; index < presets.size(); ++index) {
    const auto rgb = parse_colour(presets[index]);
    // A preset that fails `parse_colour` gets no swatch.
    if (!rgb) continue;
    if (index > 0) ImGui::SameLine();
    const auto id = fmt::format("{} preset {}", label, presets[index]);
    const ImVec4 shown(rgb->red / 255.0F, rgb->green / 255.0F, rgb->blue / 255.0F, 1);
    const ImVec2 swatch(scaled(swatch_side), scaled(swatch_side));
    // Comparing with the current text keeps a click on the preset already set from counting as a
    // change.
    if (ImGui::ColorButton(id.c_str(), shown, ImGuiColorEditFlags_NoTooltip, swatch) &&
        colour != presets[index]) {
      colour = std::string(presets[index]);
      changed = true;
    }
    note_item(id);
    hover_text(std::string(presets[index]).c_str());
  }
  return changed;
}

}  // namespace

Status check_colour_text(const std::string& text) {
  auto parsed = parse_colour(text);
  if (!parsed) return std::unexpected(wrap(parsed.error(), fmt::format("{} not a colour", text)));
  return {};
}

std::string colour_text(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // `{:02x}` pads each byte to two lower-case hex digits: 10, 255, 0 gives "#0aff00".
  return fmt::format("#{:02x}{:02x}{:02x}", red, green, blue);
}

// A swatch of the colour opens the picker itself; the text and the presets stay beside it, so the
// inspector stays short enough to show the actions under the face.
bool colour_picker(InspectorState& state, const std::string& label, std::string& colour,
                   std::span<const std::string_view> presets, std::string_view unset_shows) {
  // An empty colour is shown as `unset_shows`; when neither parses, `picked` stays at zero and the
  // swatch is black.
  const auto rgb = parse_colour(colour.empty() ? unset_shows : std::string_view(colour));
  float picked[3] = {0, 0, 0};
  if (rgb) {
    picked[0] = rgb->red / 255.0F;
    picked[1] = rgb->green / 255.0F;
    picked[2] = rgb->blue / 255.0F;
  }
  constexpr const char* picker_hover =
      "drag the square for saturation and brightness, the strip under it for hue, the H/S/V numbers for an exact one - "
      "or type #rrggbb";
  bool changed = false;
  const auto popup = label + " picker";
  const ImVec4 shown(picked[0], picked[1], picked[2], 1);
  if (ImGui::ColorButton(("##" + popup).c_str(), shown, ImGuiColorEditFlags_NoTooltip,
                         ImVec2(scaled(swatch_side * 2), ImGui::GetFrameHeight()))) {
    ImGui::OpenPopup(popup.c_str());
  }
  note_item(popup);
  hover_text(picker_hover, HoverSide::above);
  if (ImGui::BeginPopup(popup.c_str())) {
    ImGui::SetNextItemWidth(scaled(picker_width));
    constexpr auto flags = ImGuiColorEditFlags_PickerHueBar | ImGuiColorEditFlags_NoSidePreview |
                           ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_DisplayHSV | ImGuiColorEditFlags_NoLabel;
    if (ImGui::ColorPicker3(("##" + popup + " square").c_str(), picked, flags)) {
      const auto text = colour_text(channel_byte(picked[0]), channel_byte(picked[1]), channel_byte(picked[2]));
      // The text is written when the rounded bytes differ from the parsed colour, when nothing
      // parsed, or when the colour is still empty. For example, with colour empty and
      // `unset_shows` "#101828", dragging back to that same colour still stores "#101828".
      if (!rgb || text != colour_text(rgb->red, rgb->green, rgb->blue) || colour.empty()) {
        colour = text;
        // The new text is always a valid colour, so any refusal noted under this label no longer
        // describes the field.
        state.refused.erase(label);
        changed = true;
      }
    }
    note_item(popup + " square");
    ImGui::EndPopup();
  }
  ImGui::SameLine();
  ImGui::BeginGroup();
  // Typed text goes through `check_colour_text`; the swatch and the picker read the stored colour
  // again next frame.
  changed |= text_field(state, FieldLook{"", label, "#rrggbb", picker_hover, false}, colour, check_colour_text);
  ImGui::EndGroup();
  if (draw_presets(label, colour, presets)) {
    state.refused.erase(label);
    changed = true;
  }
  return changed;
}

}  // namespace korrimand::studio
