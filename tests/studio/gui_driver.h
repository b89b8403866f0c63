#pragma once
// Runs frames of real ImGui code without a window, and plays a user at them: the mouse, the
// keyboard, files dropped and the close button. The frame function has the window's shape
// (platform/gui_window.h), so a test runs the very frame the window runs. The driver owns an ImGui
// context of its own with the font atlas built but never uploaded; each frame's draw data is made
// and dropped.
//
// Input is ImGui 1.86's: io.MousePos and io.MouseDown[], io.KeysDown[] through io.KeyMap, the
// modifier flags, io.AddInputCharacter. Letters and digits sit at their upper-case ASCII codes, as
// both window backends put them (GLFW's key codes and Windows' virtual keys agree there), so a
// frame that asks ImGui::IsKeyPressed('S') sees the same key here and in the window.
//
// Each gesture runs the frames it takes and then one more, so what the gesture changed is drawn
// (and noted by the probe) before the call returns.

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui_window.h"
#include "studio/gui_probe.h"

namespace korrimand::test {

using GuiFrame = std::function<platform::GuiFrameAnswer(const platform::GuiEvents&)>;

class GuiDriver {
 public:
  /// A context with a `display` sized screen; `setup` runs once, as the window runs it, before the
  /// font atlas is built. Switches the probe on for the driver's life.
  explicit GuiDriver(GuiFrame frame, ImVec2 display = {1340, 820}, const std::function<void()>& setup = {});
  ~GuiDriver();
  GuiDriver(const GuiDriver&) = delete;
  GuiDriver& operator=(const GuiDriver&) = delete;

  /// Runs `count` frames with the input as it stands; returns the last frame's answer.
  platform::GuiFrameAnswer run_frames(int count = 1);
  /// The answer of the last frame run.
  [[nodiscard]] const platform::GuiFrameAnswer& last_answer() const { return answer_; }
  /// How many frames have run.
  [[nodiscard]] int frames() const { return frames_; }
  [[nodiscard]] ImGuiContext* context() const { return context_; }

  // The mouse. Points are screen coordinates, as the probe gives them.
  void move_to(ImVec2 point);
  void click(ImVec2 point);
  void right_click(ImVec2 point);
  void double_click(ImVec2 point);
  /// Presses at `from`, moves to `to` in `steps` frames, holds there one frame (a drop target takes
  /// a payload only after it has seen it hover) and releases; Ctrl held throughout when asked.
  void drag(ImVec2 from, ImVec2 to, bool ctrl = false, int steps = 8);

  // The keyboard.
  /// Types UTF-8 text into whatever has the keyboard, in one frame.
  void type(std::string_view text);
  /// Presses and releases a chord such as "Ctrl+Z", "Ctrl+Shift+Z", "Enter", "Escape", "Delete":
  /// modifiers (Ctrl, Shift, Alt) then one key, a letter or digit or a key ImGui names (Tab, Left,
  /// Right, Up, Down, PageUp, PageDown, Home, End, Insert, Delete, Backspace, Space, Enter, Escape).
  /// Fails the test on a chord it does not know.
  void press(std::string_view chord);

  // The window.
  /// Files dropped on the window with the mouse at `point`, seen by the next frame.
  void drop_files(std::vector<std::filesystem::path> files, ImVec2 point);
  /// The user asks to close the window; the next frame sees it.
  void request_close();

  // Widgets found through the probe, by the labels the frame noted.
  [[nodiscard]] std::optional<studio::ProbedItem> item(std::string_view label) const;
  /// Clicks the centre of the labelled item; fails when no such item was drawn in the last frame.
  testing::AssertionResult click_item(std::string_view label);
  testing::AssertionResult right_click_item(std::string_view label);
  testing::AssertionResult double_click_item(std::string_view label);
  /// Drags from the centre of one labelled item to the centre of another.
  testing::AssertionResult drag_item(std::string_view from, std::string_view to, bool ctrl = false);

 private:
  void frame_with_button(int button, bool down);
  testing::AssertionResult find(std::string_view label, studio::ProbedItem& found) const;

  GuiFrame frame_;
  ImGuiContext* context_ = nullptr;
  platform::GuiEvents events_;
  platform::GuiFrameAnswer answer_;
  int frames_ = 0;
};

}  // namespace korrimand::test
