#include "platform/gui_keys.h"

#include <windows.h>

#include <array>
#include <utility>

namespace korrimand::platform {
namespace {

constexpr std::array<std::string_view, 24> vk_function_keys = {
    "f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",  "f9",  "f10", "f11", "f12",
    "f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24",
};

// The OEM keys as a US keyboard places them; another layout moves the characters, not the keys,
// and the deck types US positions anyway.
constexpr std::array<std::pair<int, std::string_view>, 11> vk_punctuation = {{
    {VK_OEM_7, "'"},
    {VK_OEM_COMMA, ","},
    {VK_OEM_MINUS, "-"},
    {VK_OEM_PERIOD, "."},
    {VK_OEM_2, "/"},
    {VK_OEM_1, ";"},
    {VK_OEM_PLUS, "="},
    {VK_OEM_4, "["},
    {VK_OEM_5, "\\"},
    {VK_OEM_6, "]"},
    {VK_OEM_3, "`"},
}};

}  // namespace

std::string_view gui_key_chord_name(int key_index) {
  if (key_index >= VK_F1 && key_index <= VK_F24) return vk_function_keys[key_index - VK_F1];
  for (const auto& [code, name] : vk_punctuation) {
    if (code == key_index) return name;
  }
  return {};
}

}  // namespace korrimand::platform
