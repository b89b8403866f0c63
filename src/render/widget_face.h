#pragma once
// Package widgets on live tiles: a value from the state store drawn as an arc gauge, a sparkline, a
// metric, a text, a progress bar or a switch, with the light its warning level calls for. Pure
// functions of plain values, thread-safe.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "render/live_face.h"

namespace korrimand {

enum class WidgetType { arc, spark, metric, text, progress, status };
enum class WidgetWarn { high, low, never };

/// A stored value: a number, a text or a truth (the state store's own kinds).
using WidgetValue = std::variant<double, std::string, bool>;

/// A widget as a face draws it.
struct WidgetView {
  WidgetType type = WidgetType::text;
  WidgetWarn warn = WidgetWarn::high;
  double max = 100;  ///< the value at which a meter is full
  std::string format = "{value}";
  std::optional<WidgetValue> value;  ///< the store's value under the widget's source, if any
  std::string shown;                 ///< that value's display form
  std::vector<float> history;        ///< the source's history, oldest first
};

/// The meter's share: the value over `max` as a whole percent, 0-100.
[[nodiscard]] int meter_percent(double value, double max);

/// Whether the meter warns: "high" from 80 %, "low" up to 20 %, "never" not at all.
[[nodiscard]] bool meter_warns(WidgetWarn warn, int percent);

/// `format` with every "{value}" replaced by `shown`.
[[nodiscard]] std::string widget_text(const std::string& format, const std::string& shown);

/// The truth of a value: a truth itself, a number when not 0, a text when not empty.
[[nodiscard]] bool value_truth(const WidgetValue& value);

/// The widget's face; "??" in amber when no enabled package offers the widget.
[[nodiscard]] LiveFacePicture draw_widget_face(const LiveTile& tile, const std::optional<WidgetView>& widget);

}  // namespace korrimand
