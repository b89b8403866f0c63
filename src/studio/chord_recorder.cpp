/*
 * Turns the key pressed in the current frame into chord text for the inspector's record button.
 * `state.recording` holds the label of the one field waiting for keys, and `chord_recorder` arms
 * or disarms it on each click. While a field is armed, `pressed_key_name` checks the named keys
 * first and then scans every key slot. `chord_text` then puts the modifiers that ImGui reports as
 * held in front of the key's name. The first press that yields a name writes the chord and disarms
 * the recorder.
 */
#include "studio/chord_recorder.h"

#include <array>
#include <utility>

#include <imgui.h>

#include "platform/gui_keys.h"
#include "studio/gui_probe.h"
#include "studio/studio_view.h"

namespace korrimand::studio {
namespace {

// The keys ImGui names itself, under their chord names.
constexpr std::array<std::pair<ImGuiKey, std::string_view>, 16> recorder_named_keys = {{
    {ImGuiKey_Tab, "tab"},
    {ImGuiKey_LeftArrow, "left"},
    {ImGuiKey_RightArrow, "right"},
    {ImGuiKey_UpArrow, "up"},
    {ImGuiKey_DownArrow, "down"},
    {ImGuiKey_PageUp, "pageup"},
    {ImGuiKey_PageDown, "pagedown"},
    {ImGuiKey_Home, "home"},
    {ImGuiKey_End, "end"},
    {ImGuiKey_Insert, "insert"},
    {ImGuiKey_Delete, "delete"},
    {ImGuiKey_Backspace, "backspace"},
    {ImGuiKey_Space, "space"},
    {ImGuiKey_Enter, "enter"},
    {ImGuiKey_Escape, "esc"},
    {ImGuiKey_KeyPadEnter, "enter"},
}};

// The number of key indices the second scan polls, from 0 to 511.
constexpr int key_slots = 512;

}  // namespace

std::string chord_text(bool ctrl, bool shift, bool alt, std::string_view key) {
  std::string text;
  if (ctrl) text += "ctrl+";
  if (shift) text += "shift+";
  if (alt) text += "alt+";
  // The modifiers always come in the order ctrl, shift, alt: ctrl and alt held over the key "k"
  // give "ctrl+alt+k".
  return text.append(key);
}

std::optional<std::string> pressed_key_name() {
  // The named keys are checked before the index scan, so their names win; both Enter keys give
  // "enter".
  for (const auto& [key, name] : recorder_named_keys) {
    const int index = ImGui::GetKeyIndex(key);
    // A negative index means the backend has no slot for that key; `false` counts only the first
    // press, not key repeats.
    if (index >= 0 && ImGui::IsKeyPressed(index, false)) return std::string(name);
  }
  // Letters and digits sit at their upper-case ASCII codes in both window backends.
  for (int index = 0; index < key_slots; ++index) {
    if (!ImGui::IsKeyPressed(index, false)) continue;
    // Letters come back lower-case: index 'K' gives "k".
    if (index >= 'A' && index <= 'Z') return std::string(1, static_cast<char>(index - 'A' + 'a'));
    if (index >= '0' && index <= '9') return std::string(1, static_cast<char>(index));
    // Any other slot asks the platform for a name; an empty name is skipped and the scan goes on.
    if (const auto name = platform::gui_key_chord_name(index); !name.empty()) return std::string(name);
  }
  return std::nullopt;
}

bool chord_recorder(InspectorState& state, const std::string& field, std::string& chord) {
  // This is read before the button, so the frame whose click arms the recorder returns at the
  // `!armed` check and does not take that frame's keys.
  const bool armed = state.recording == field;
  const auto label = field + " record";
  const auto button = (armed ? std::string("press keys...") : std::string("record")) + "##" + label;
  if (ImGui::Button(button.c_str())) {
    if (armed) {
      state.recording.reset();
    } else {
      state.recording = field;
    }
  }
  note_item(label);
  hover_text("press the chord on your keyboard; a modifier alone is not a chord");
  if (state.recording == field) state.recorder_drawn = true;
  if (!armed) return false;
  const auto key = pressed_key_name();
  if (!key) return false;
  const auto& io = ImGui::GetIO();
  chord = chord_text(io.KeyCtrl, io.KeyShift, io.KeyAlt, *key);
  // Disarming after one chord means each click of "record" takes exactly one chord.
  state.recording.reset();
  return true;
}

}  // namespace korrimand::studio
