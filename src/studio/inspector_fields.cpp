/*
 * Draws the inspector's captioned text and number fields, its coloured lines and its note box. A
 * field shows the refused text stored under its label when there is one, else the caller's value.
 * An edit runs the check, records or erases the refusal in the state's map, and writes the
 * caller's value only when the check passes. The reason is drawn under the field and noted as the
 * label plus " refused". forget_refused_unless empties the map and disarms the recorder whenever
 * the caller's description of what is shown changes.
 */
#include "studio/inspector_fields.h"

#include <algorithm>
#include <charconv>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "studio/gui_probe.h"
#include "studio/studio_view.h"

namespace korrimand::studio {
namespace {

constexpr ImU32 note_fill = IM_COL32(0x0d, 0x0f, 0x14, 0xff);
constexpr ImU32 note_rule = IM_COL32(0xf8, 0xa4, 0x00, 0xff);

// An empty caption draws nothing, hover included; text_field then puts the hover on the field
// itself instead.
void field_caption(const FieldLook& look) {
  if (look.caption.empty()) return;
  ImGui::TextUnformatted(look.caption.c_str());
  // Above the caption: below it lie the field and its refusal.
  if (*look.hover != '\0') hover_text(look.hover, HoverSide::above);
}

// Remembers a refused text under the field's label, or forgets it once the field holds a good one.
void note_refusal(InspectorState& state, const std::string& label, const std::string& text, const Status& checked) {
  // A passing check erases the label's entry; a failing one overwrites it with the typed text and
  // the rendered error, so the newest refusal wins.
  if (checked) {
    state.refused.erase(label);
  } else {
    state.refused[label] = RefusedText{text, checked.error().render()};
  }
}

void show_refusal(const InspectorState& state, const std::string& label) {
  const auto refused = state.refused.find(label);
  if (refused == state.refused.end()) return;
  warning_line(refused->second.reason);
  note_item(label + " refused");
}

}  // namespace

// The field shows the refused text rather than `value`, so rejected typing survives into the next
// frame. Example: value "abc", typed "a,b" refused: value stays "abc" and the field keeps "a,b";
// typing "ab" then passes, erases the refusal, sets value and returns true.
bool text_field(InspectorState& state, const FieldLook& look, std::string& value, const TextCheck& check) {
  field_caption(look);
  const auto refused = state.refused.find(look.label);
  std::string text = refused != state.refused.end() ? refused->second.text : value;
  // The "##" prefix shows no text beside the widget while ImGui still builds its id from the
  // label.
  const auto id = "##" + look.label;
  ImGui::SetNextItemWidth(look.width);
  bool edited = false;
  if (look.multiline) {
    edited = ImGui::InputTextMultiline(id.c_str(), &text, ImVec2(-1, ImGui::GetTextLineHeight() * 4));
  } else {
    edited = ImGui::InputTextWithHint(id.c_str(), look.hint, &text);
  }
  note_item(look.label);
  // Above the field, so the refusal under it stays readable while the user corrects the text.
  if (*look.hover != '\0' && look.caption.empty()) hover_text(look.hover, HoverSide::above);
  bool changed = false;
  if (edited) {
    const Status checked = check ? check(text) : Status{};
    note_refusal(state, look.label, text, checked);
    if (checked && text != value) {
      value = text;
      changed = true;
    }
  }
  show_refusal(state, look.label);
  return changed;
}

bool number_field(InspectorState& state, const FieldLook& look, long long& value, long long min, long long max,
                  const NumberCheck& check) {
  field_caption(look);
  long long shown = value;
  if (const auto refused = state.refused.find(look.label); refused != state.refused.end()) {
    const auto& text = refused->second.text;
    // from_chars leaves `shown` as `value` when the refused text does not parse.
    std::from_chars(text.data(), text.data() + text.size(), shown);
  }
  const auto id = "##" + look.label;
  ImGui::SetNextItemWidth(look.width);
  const bool edited = ImGui::InputScalar(id.c_str(), ImGuiDataType_S64, &shown);
  note_item(look.label);
  bool changed = false;
  if (edited) {
    const Status checked = check ? check(shown) : Status{};
    note_refusal(state, look.label, std::to_string(shown), checked);
    // The check sees the unclamped number; only the clamped one is stored. Example: min 0, max
    // 100, a typed 250 that passes stores 100, and reports no change if value was already 100.
    const auto kept = std::clamp(shown, min, max);
    if (checked && kept != value) {
      value = kept;
      changed = true;
    }
  }
  show_refusal(state, look.label);
  return changed;
}

void warning_line(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour::warning);
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

void error_line(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour::error);
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

void quiet_line(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour::quiet);
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

void note_box(const std::string& text, const std::string& label) {
  const float pad = scaled(8);
  const float rule = scaled(3);
  auto* draw = ImGui::GetWindowDrawList();
  const auto top_left = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // The text starts after the rule and one pad and ends one pad short of the right edge. Example:
  // width 300, pad 8, rule 3 gives wrap 281, text from x 11 to 292.
  const float wrap = width - 2 * pad - rule;
  const auto size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
  const ImVec2 bottom_right(top_left.x + width, top_left.y + size.y + 2 * pad);
  // The rectangles go straight into the draw list and take no layout space of their own.
  draw->AddRectFilled(top_left, bottom_right, note_fill);
  draw->AddRectFilled(top_left, ImVec2(top_left.x + rule, bottom_right.y), note_rule);
  ImGui::SetCursorScreenPos(ImVec2(top_left.x + rule + pad, top_left.y + pad));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  note_item(label);
  // Back to the box's left edge below it; the Dummy makes the layout count the box's height and
  // adds one item gap.
  ImGui::SetCursorScreenPos(ImVec2(top_left.x, bottom_right.y));
  ImGui::Dummy(ImVec2(width, ImGui::GetStyle().ItemSpacing.y));
}

void forget_refused_unless(InspectorState& state, const std::string& shown) {
  // Same key: refusals and recorder stay; a new key clears both and is remembered.
  if (state.refused_for == shown) return;
  state.refused.clear();
  state.refused_for = shown;
  state.recording.reset();
}

}  // namespace korrimand::studio
