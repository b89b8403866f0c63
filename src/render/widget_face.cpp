/*
 * Draws a live tile's face for a package widget. draw_widget_face starts from begin_live_face and
 * derives a Meter from a numeric value. It then draws the graphic and centred text for the widget
 * type. It finishes with the accent light from meter_light, or from status_light for the switch.
 * Graphics sit in the design box shifted by face.dx and face.dy. The arc is drawn at four times
 * size over the enlarged face, reduced with Lanczos for smooth edges, and copied back only near
 * the ring.
 */
#include "render/widget_face.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/font.h"
#include "render/live_text.h"
#include "render/resample.h"
#include "render/shapes.h"

namespace korrimand {
namespace {

constexpr Rgb switch_white{255, 255, 255};
constexpr Rgb switch_black{0, 0, 0};

// The arc gauge, in the 80 x 64 design box.
constexpr int arc_centre_x = 40;
constexpr int arc_centre_y = 43;
// Ring radii in design pixels; the ring is painted at arc_scale times these.
constexpr int arc_inner = 19;
constexpr int arc_outer = 26;
constexpr int arc_scale = 4;
// Pixels this close to the ring take the smoothed drawing; the rest of the face stays as it was.
constexpr int arc_blur = 3;

// percent is set only for numeric values; otherwise the arc and progress bar draw as 0, the metric
// bar is skipped and meter_light gives no light.
struct Meter {
  std::optional<int> percent;  // only when the value is a number
  bool warning = false;
  Rgb colour = live_colour::ok;
};

Meter meter_of(const WidgetView& widget) {
  Meter meter;
  if (widget.value && std::holds_alternative<double>(*widget.value)) {
    meter.percent = meter_percent(std::get<double>(*widget.value), widget.max);
    meter.warning = meter_warns(widget.warn, *meter.percent);
    if (meter.warning) meter.colour = live_colour::warn;
  }
  return meter;
}

// A half ring over the face, lit clockwise from its left end; drawn large and reduced so its edges
// are smooth, then laid back over the face near the ring only.
void draw_arc(LiveCanvas& face, int percent, Rgb colour) {
  const int centre_x = arc_centre_x + face.dx;
  const int centre_y = arc_centre_y + face.dy;
  // The working box spans the ring's width and upper half plus arc_blur on each side: 2 * (26 + 3)
  // = 58 wide and 26 + 6 = 32 tall, starting 29 pixels left of and above the centre.
  const int left = centre_x - arc_outer - arc_blur;
  const int top = centre_y - arc_outer - arc_blur;
  const int width = 2 * (arc_outer + arc_blur);
  const int height = arc_outer + 2 * arc_blur;
  // The face's own pixels are enlarged first, so the reduction blends the ring's edges with the
  // real background.
  Canvas large = enlarge_nearest(cut(face.canvas, left, top, width, height), arc_scale);
  // The centre in enlarged pixels: (29 * 4, 29 * 4) = (116, 116).
  const Point centre{static_cast<double>((centre_x - left) * arc_scale), static_cast<double>((centre_y - top) * arc_scale)};
  // The lit angle is the percent of a half turn; e.g. 50 gives pi/2, which reaches twelve o'clock.
  const double lit = percent / 100.0 * std::numbers::pi;
  const auto in_ring = [&](Point p) {
    const double squared = (p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y);
    return p.y < centre.y && squared >= std::pow(arc_inner * arc_scale, 2) && squared <= std::pow(arc_outer * arc_scale, 2);
  };
  // Measured from the left end: nine o'clock is three quarters of a turn from twelve.
  const auto from_left = [&](Point p) {
    // Adding pi/2 and wrapping makes nine o'clock (3pi/2) zero, twelve o'clock pi/2 and three
    // o'clock pi.
    return std::fmod(clockwise_angle(p.x - centre.x, p.y - centre.y) + std::numbers::pi / 2, 2 * std::numbers::pi);
  };
  paint_where(large, 0, 0, large.width, large.height, live_colour::track, in_ring);
  // percent > 0 is needed because the left end itself measures 0, which would light a sliver at 0
  // %.
  paint_where(large, 0, 0, large.width, large.height, colour,
              [&](Point p) { return percent > 0 && in_ring(p) && from_left(p) <= lit; });
  const Canvas reduced = resize_lanczos(large, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double distance = std::hypot(left + x + 0.5 - centre_x, top + y + 0.5 - centre_y);
      // Only pixels within arc_blur of the ring band, and no more than arc_blur below the centre,
      // take the reduced copy, so the rest of the face keeps its exact pixels.
      const bool near = distance >= arc_inner - arc_blur && distance <= arc_outer + arc_blur && top + y <= centre_y + arc_blur;
      if (near) set_pixel(face.canvas, left + x, top + y, pixel_at(reduced, x, y));
    }
  }
}

void draw_spark(LiveCanvas& face, const std::vector<float>& history, Rgb colour) {
  const int base = 46 + face.dy;
  // The track runs from column 8 to width - 9 inclusive, and columns are right-aligned with the
  // newest sample at `right`.
  const int right = face.canvas.width - 9;
  fill_rect(face.canvas, 8, base, right - 8 + 1, 1, live_colour::track);
  const auto shown = std::min<std::size_t>(history.size(), static_cast<std::size_t>(std::max(face.canvas.width - 16, 0)));
  const auto first = history.end() - static_cast<std::ptrdiff_t>(shown);
  // At least 1, so small values are not stretched to full height and an all-zero history never
  // divides by zero; with a largest of 50, a value of 25 gives lround(15.0) = 15 pixels.
  const float largest = std::max(1.0f, shown == 0 ? 1.0f : *std::max_element(first, history.end()));
  const Rgb fill = blend_towards(live_colour::slate, colour, 45);
  for (std::size_t i = 0; i < shown; ++i) {
    const double value = *(first + static_cast<std::ptrdiff_t>(i));
    const int height = std::clamp(static_cast<int>(std::lround(value / largest * 30)), 0, 30);
    if (height == 0) continue;
    const int x = right - static_cast<int>(shown - 1 - i);
    // The body covers height - 1 rows and stops just above the baseline, which keeps the track
    // colour; the top pixel is drawn in the meter colour.
    fill_rect(face.canvas, x, base - height + 1, 1, height - 1, fill);
    set_pixel(face.canvas, x, base - height, colour);
  }
}

Rgb knob_colour(WidgetWarn warn, bool truth) {
  switch (warn) {
    // Amber marks the warning state: a true value under "high", a false value under "low".
    case WidgetWarn::high: return truth ? live_colour::amber : live_colour::dim;
    case WidgetWarn::low: return truth ? live_colour::green : live_colour::amber;
    case WidgetWarn::never: return truth ? live_colour::green : live_colour::dim;
  }
  return live_colour::dim;
}

void draw_switch(LiveCanvas& face, WidgetWarn warn, bool truth) {
  // Sampling the face under the switch lets the frame and well blend toward whatever lies behind
  // them.
  const Rgb under = pixel_at(face.canvas, 40 + face.dx, 31 + face.dy);
  fill_rect(face.canvas, 20 + face.dx, 22 + face.dy, 40, 18, blend_towards(under, switch_white, 44));
  fill_rect(face.canvas, 22 + face.dx, 24 + face.dy, 36, 14, blend_towards(under, switch_black, 70));
  // The knob sits at the right when true and at the left when false.
  fill_rect(face.canvas, (truth ? 43 : 24) + face.dx, 26 + face.dy, 13, 10, knob_colour(warn, truth));
}

AccentLight status_light(WidgetWarn warn, bool truth) {
  switch (warn) {
    case WidgetWarn::high: return truth ? AccentLight::amber : AccentLight::green;
    case WidgetWarn::low: return truth ? AccentLight::green : AccentLight::amber;
    case WidgetWarn::never: return AccentLight::none;
  }
  return AccentLight::none;
}

// Amber when warning, green above 0 %, otherwise none, including for non-numeric values.
AccentLight meter_light(const Meter& meter) {
  if (!meter.percent) return AccentLight::none;
  if (meter.warning) return AccentLight::amber;
  return *meter.percent > 0 ? AccentLight::green : AccentLight::none;
}

}  // namespace

int meter_percent(double value, double max) {
  const double percent = value / max * 100;
  // A max of 0 gives infinity, which clamps to 0 or 100, or NaN for a zero value, which shows as
  // 0; the cast truncates, so 2 of 3 gives 66.
  if (std::isnan(percent)) return 0;
  return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

bool meter_warns(WidgetWarn warn, int percent) {
  switch (warn) {
    // Both thresholds are inclusive: 80 warns under "high" and 20 under "low".
    case WidgetWarn::high: return percent >= 80;
    case WidgetWarn::low: return percent <= 20;
    case WidgetWarn::never: return false;
  }
  return false;
}

std::string widget_text(const std::string& format, const std::string& shown) {
  static constexpr std::string_view placeholder = "{value}";
  std::string text;
  std::size_t at = 0;
  // Only `format` is searched, so "{value}" inside `shown` is copied through unchanged; "{value}%"
  // with "42" gives "42%".
  for (auto found = format.find(placeholder); found != std::string::npos; found = format.find(placeholder, at)) {
    text.append(format, at, found - at);
    text += shown;
    at = found + placeholder.size();
  }
  text.append(format, at);
  return text;
}

bool value_truth(const WidgetValue& value) {
  if (const auto* truth = std::get_if<bool>(&value)) return *truth;
  if (const auto* number = std::get_if<double>(&value)) return *number != 0;
  // The only remaining alternative is the string.
  return !std::get<std::string>(value).empty();
}

LiveFacePicture draw_widget_face(const LiveTile& tile, const std::optional<WidgetView>& widget) {
  LiveCanvas face = begin_live_face(tile);
  if (!widget) {
    draw_centred(face, "??", 30, 2, live_colour::warn);
    return finish_live_face(tile, std::move(face), AccentLight::amber);
  }
  const Meter meter = meter_of(*widget);
  // Without a value, each placeholder becomes empty text.
  const std::string text = widget_text(widget->format, widget->value ? widget->shown : std::string());
  const int width = tile.width;
  switch (widget->type) {
    case WidgetType::arc:
      draw_arc(face, meter.percent.value_or(0), meter.colour);
      draw_centred(face, fit_label(text, 5), 44, 2, live_colour::text);
      break;
    case WidgetType::spark:
      draw_spark(face, widget->history, meter.colour);
      draw_centred(face, fit_to_width(text, width, 1), 49, 1, live_colour::text);
      break;
    case WidgetType::metric:
      if (meter.percent) draw_bar(face, 20, 7, *meter.percent, 100, meter.colour);
      draw_centred(face, fit_to_width(text, width, 2), 31, 2, live_colour::text);
      break;
    case WidgetType::text:
      draw_centred(face, fit_to_width(text, width, 1), 30, 1, live_colour::text);
      break;
    case WidgetType::progress:
      draw_bar(face, 24, 16, meter.percent.value_or(0), 100, meter.colour);
      draw_centred(face, text, 45, 1, live_colour::dim);
      break;
    case WidgetType::status: {
      // An absent value counts as false.
      const bool truth = widget->value && value_truth(*widget->value);
      draw_switch(face, widget->warn, truth);
      draw_centred(face, text, 46, 1, truth ? live_colour::text : live_colour::dim);
      // Returns early so the switch's own light replaces meter_light.
      return finish_live_face(tile, std::move(face), status_light(widget->warn, truth));
    }
  }
  return finish_live_face(tile, std::move(face), meter_light(meter));
}

}  // namespace korrimand
