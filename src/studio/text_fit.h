#pragma once
// Lines that must fit a width: cut at a whole character and ended with "...", so the reader can
// tell a shortened line from a whole one.

#include <functional>
#include <string>
#include <string_view>

namespace korrimand::studio {

/// How wide a text is drawn; the frame passes ImGui's measure, tests a fixed one.
using MeasureText = std::function<float(std::string_view)>;

/// `text` when it fits `width`; otherwise its longest start (whole UTF-8 characters, trailing
/// spaces dropped) that fits with "..." after it, or "..." alone.
[[nodiscard]] std::string fit_line(std::string_view text, float width, const MeasureText& measure);

}  // namespace korrimand::studio
