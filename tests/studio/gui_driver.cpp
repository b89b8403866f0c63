/*
 * Drives a frame function on an ImGui context that has no window. The constructor builds and
 * configures the context, fills io.KeyMap from one key table, builds the font atlas and switches
 * the probe on, and the destructor switches it off and destroys the context. Each gesture sets io
 * fields and then calls run_frames, which makes the context current, hands the queued GuiEvents to
 * exactly one frame and keeps that frame's answer. A chord is parsed into modifier flags and a
 * KeysDown index before any frame runs. The *_item helpers look a label up through the probe and
 * act at the centre of what it reports.
 */
#include "studio/gui_driver.h"

#include <array>
#include <string>
#include <utility>

namespace korrimand::test {
namespace {

// Where the named keys sit in io.KeysDown: GLFW's codes, clear of the letters and digits at their
// ASCII codes. A frame asks for these through ImGui::GetKeyIndex, never by number.
struct NamedKey {
  std::string_view name;
  ImGuiKey key;
  int index;
};
// The constructor uses this one table to fill io.KeyMap, and driver_key_index uses it to read
// chord names, so one entry makes a key both mapped and pressable. The indices stay clear of the
// codes from '0' to '9' and 'A' to 'Z' that letters and digits use; Space at 32 lies below them.
constexpr std::array<NamedKey, 16> driver_named_keys{{
    {"Tab", ImGuiKey_Tab, 258},
    {"Left", ImGuiKey_LeftArrow, 263},
    {"Right", ImGuiKey_RightArrow, 262},
    {"Up", ImGuiKey_UpArrow, 265},
    {"Down", ImGuiKey_DownArrow, 264},
    {"PageUp", ImGuiKey_PageUp, 266},
    {"PageDown", ImGuiKey_PageDown, 267},
    {"Home", ImGuiKey_Home, 268},
    {"End", ImGuiKey_End, 269},
    {"Insert", ImGuiKey_Insert, 260},
    {"Delete", ImGuiKey_Delete, 261},
    {"Backspace", ImGuiKey_Backspace, 259},
    {"Space", ImGuiKey_Space, 32},
    {"Enter", ImGuiKey_Enter, 257},
    {"Escape", ImGuiKey_Escape, 256},
    {"KeyPadEnter", ImGuiKey_KeyPadEnter, 335},
}};

// Every frame claims a sixtieth of a second whatever the wall clock says, so ImGui's timing
// advances by a fixed step and a run repeats exactly.
constexpr float driver_frame_seconds = 1.0f / 60;
constexpr int driver_left_button = 0;
constexpr int driver_right_button = 1;

// The io.KeysDown index of a key named in a chord, or -1.
int driver_key_index(std::string_view name) {
  // A lower-case letter gives the upper-case code, so "s" and "S" both give 'S' and match the
  // KeyMap entries and ImGui::IsKeyPressed('S').
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  // Names must match exactly, case included, so "enter" is not found and gives -1.
  for (const NamedKey& key : driver_named_keys) {
    if (key.name == name) return key.index;
  }
  return -1;
}

}  // namespace

GuiDriver::GuiDriver(GuiFrame frame, ImVec2 display, const std::function<void()>& setup) : frame_(std::move(frame)) {
  // The driver owns this context until its destructor runs. Copying is deleted, so no two drivers
  // ever destroy the same context.
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Null file names stop ImGui from reading or writing its settings and log files, so no run
  // depends on a layout saved by an earlier run.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = display;
  io.DeltaTime = driver_frame_seconds;
  for (const NamedKey& key : driver_named_keys) io.KeyMap[key.key] = key.index;
  // ImGui's text fields read these KeyMap entries for select all, copy, paste, cut, undo and redo.
  // They sit at the letters' own codes, where press puts a chord such as Ctrl+Z.
  for (const auto& [key, letter] : {std::pair{ImGuiKey_A, 'A'},
                                    {ImGuiKey_C, 'C'},
                                    {ImGuiKey_V, 'V'},
                                    {ImGuiKey_X, 'X'},
                                    {ImGuiKey_Y, 'Y'},
                                    {ImGuiKey_Z, 'Z'}}) {
    io.KeyMap[key] = letter;
  }
  // setup runs before the atlas is built, so any fonts it adds go into the atlas.
  if (setup) setup();
  // The atlas is built as a renderer would build it, and never uploaded.
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // ImGui expects the atlas to be built before NewFrame. The pixels are fetched only to build it
  // and are then dropped.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  studio::enable_gui_probe(true);
}

GuiDriver::~GuiDriver() {
  studio::enable_gui_probe(false);
  ImGui::DestroyContext(context_);
}

platform::GuiFrameAnswer GuiDriver::run_frames(int count) {
  for (int i = 0; i < count; ++i) {
    // Several drivers can exist at once, as in the probe test, and ImGui acts on the current
    // context, so each frame makes this driver's context current first.
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().DeltaTime = driver_frame_seconds;
    ImGui::NewFrame();
    // The queued events are handed to one frame and cleared, so a drop or a close request reaches
    // exactly one frame however many frames run.
    const platform::GuiEvents events = std::exchange(events_, {});
    answer_ = frame_(events);
    ImGui::Render();
    ++frames_;
  }
  // With a count of zero no frame runs and the previous answer comes back unchanged.
  return answer_;
}

void GuiDriver::move_to(ImVec2 point) {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MousePos = point;
  run_frames();
}

void GuiDriver::frame_with_button(int button, bool down) {
  ImGui::SetCurrentContext(context_);
  // The button stays in this state for every later frame until another call changes it.
  ImGui::GetIO().MouseDown[button] = down;
  run_frames();
}

// Four frames run: one to hover, one pressed, one released, and one more to draw what the click
// changed.
void GuiDriver::click(ImVec2 point) {
  move_to(point);
  frame_with_button(driver_left_button, true);
  frame_with_button(driver_left_button, false);
  run_frames();
}

void GuiDriver::right_click(ImVec2 point) {
  move_to(point);
  frame_with_button(driver_right_button, true);
  frame_with_button(driver_right_button, false);
  run_frames();
}

// The two presses fall two frames apart at the same point, close enough in time and distance for
// ImGui to count the second as a double click.
void GuiDriver::double_click(ImVec2 point) {
  move_to(point);
  for (int i = 0; i < 2; ++i) {
    frame_with_button(driver_left_button, true);
    frame_with_button(driver_left_button, false);
  }
  run_frames();
}

void GuiDriver::drag(ImVec2 from, ImVec2 to, bool ctrl, int steps) {
  ImGui::SetCurrentContext(context_);
  // Ctrl is set before the first move, so the drag source sees Ctrl from the first frame it is
  // dragged.
  ImGui::GetIO().KeyCtrl = ctrl;
  move_to(from);
  frame_with_button(driver_left_button, true);
  for (int step = 1; step <= steps; ++step) {
    // With 8 steps, t goes 0.125, 0.25 and so on up to 1, so the last move lands exactly on `to`.
    // With zero steps no move runs.
    const float t = static_cast<float>(step) / static_cast<float>(steps);
    move_to({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  run_frames();
  // Release happens while Ctrl is still held, so a target accepting the payload in that frame
  // still sees Ctrl.
  frame_with_button(driver_left_button, false);
  ImGui::GetIO().KeyCtrl = false;
  run_frames();
}

void GuiDriver::type(std::string_view text) {
  ImGui::SetCurrentContext(context_);
  // The view is copied into a std::string because a string_view need not end in a null byte, and
  // this call takes a C string.
  ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
  // Two frames run: the field takes the characters in the first and shows them in the second.
  run_frames(2);
}

void GuiDriver::press(std::string_view chord) {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  std::string_view rest = chord;
  // Each pass takes the text before a '+' as a modifier, but only while something follows that
  // '+'. "Ctrl+Shift+Z" leaves "Z" as the key, while in "Ctrl++" the last '+' becomes the key name
  // and no key is found.
  for (std::size_t plus = rest.find('+'); plus != std::string_view::npos && plus + 1 < rest.size();
       plus = rest.find('+')) {
    const std::string_view modifier = rest.substr(0, plus);
    if (modifier == "Ctrl")
      ctrl = true;
    else if (modifier == "Shift")
      shift = true;
    else if (modifier == "Alt")
      alt = true;
    else {
      // The failure is non-fatal, and the return comes before any io field changes, so no modifier
      // or key is left down.
      ADD_FAILURE() << "unknown modifier " << modifier << " in " << chord;
      return;
    }
    rest.remove_prefix(plus + 1);
  }
  const int key = driver_key_index(rest);
  if (key < 0) {
    ADD_FAILURE() << "unknown key " << rest << " in " << chord;
    return;
  }
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = ctrl;
  io.KeyShift = shift;
  io.KeyAlt = alt;
  // The key is down for exactly one frame, so a check that ignores repeats fires once.
  io.KeysDown[key] = true;
  run_frames();
  io.KeysDown[key] = false;
  // Key and modifiers are released together. The two frames that follow let the frame see the
  // release and then draw its result.
  io.KeyCtrl = io.KeyShift = io.KeyAlt = false;
  run_frames(2);
}

void GuiDriver::drop_files(std::vector<std::filesystem::path> files, ImVec2 point) {
  ImGui::SetCurrentContext(context_);
  // The mouse moves with no frame in between, so the frame that gets the files also sees the mouse
  // where they fell.
  ImGui::GetIO().MousePos = point;
  events_.dropped_files = std::move(files);
  run_frames(2);
}

void GuiDriver::request_close() {
  events_.close_requested = true;
  run_frames();
}

std::optional<studio::ProbedItem> GuiDriver::item(std::string_view label) const {
  // The probe is queried with this driver's context current, which matters when more than one
  // driver exists.
  ImGui::SetCurrentContext(context_);
  return studio::find_item(label);
}

testing::AssertionResult GuiDriver::find(std::string_view label, studio::ProbedItem& found) const {
  const auto probed = item(label);
  // Callers and tests depend on this exact wording.
  if (!probed) return testing::AssertionFailure() << "no item \"" << label << "\" in the last frame";
  found = *probed;
  return testing::AssertionSuccess();
}

testing::AssertionResult GuiDriver::click_item(std::string_view label) {
  studio::ProbedItem found;
  auto result = find(label, found);
  // The click happens only when the item was found; otherwise the failure is returned with nothing
  // clicked.
  if (result) click(found.centre());
  return result;
}

testing::AssertionResult GuiDriver::right_click_item(std::string_view label) {
  studio::ProbedItem found;
  auto result = find(label, found);
  if (result) right_click(found.centre());
  return result;
}

testing::AssertionResult GuiDriver::double_click_item(std::string_view label) {
  studio::ProbedItem found;
  auto result = find(label, found);
  if (result) double_click(found.centre());
  return result;
}

testing::AssertionResult GuiDriver::drag_item(std::string_view from, std::string_view to, bool ctrl) {
  studio::ProbedItem source;
  studio::ProbedItem target;
  // Both labels are looked up before any input, so a missing target leaves no half-done drag
  // behind.
  if (auto result = find(from, source); !result) return result;
  if (auto result = find(to, target); !result) return result;
  drag(source.centre(), target.centre(), ctrl);
  return testing::AssertionSuccess();
}

}  // namespace korrimand::test
