#include "platform/gui_keys.h"

#include <GLFW/glfw3.h>

#include <array>
#include <utility>

namespace korrimand::platform {
namespace {

constexpr std::array<std::string_view, 24> glfw_function_keys = {
    "f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",  "f9",  "f10", "f11", "f12",
    "f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24",
};

constexpr std::array<std::pair<int, std::string_view>, 11> glfw_punctuation = {{
    {GLFW_KEY_APOSTROPHE, "'"},
    {GLFW_KEY_COMMA, ","},
    {GLFW_KEY_MINUS, "-"},
    {GLFW_KEY_PERIOD, "."},
    {GLFW_KEY_SLASH, "/"},
    {GLFW_KEY_SEMICOLON, ";"},
    {GLFW_KEY_EQUAL, "="},
    {GLFW_KEY_LEFT_BRACKET, "["},
    {GLFW_KEY_BACKSLASH, "\\"},
    {GLFW_KEY_RIGHT_BRACKET, "]"},
    {GLFW_KEY_GRAVE_ACCENT, "`"},
}};

}  // namespace

std::string_view gui_key_chord_name(int key_index) {
  if (key_index >= GLFW_KEY_F1 && key_index <= GLFW_KEY_F24) return glfw_function_keys[key_index - GLFW_KEY_F1];
  for (const auto& [code, name] : glfw_punctuation) {
    if (code == key_index) return name;
  }
  return {};
}

}  // namespace korrimand::platform
