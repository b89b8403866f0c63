#pragma once
// The inspector's small controls: captioned text and number fields that keep a refused value out of
// the document (shown under the field with the reason, in the checker's own words), warning and
// quiet lines, and the dark note box. Each control is noted for the tests' probe under its label.

#include <functional>
#include <string>

#include "base/error.h"
#include "studio/inspector_state.h"

namespace korrimand::studio {

/// Says why a typed text may not be stored; success lets it through.
using TextCheck = std::function<Status(const std::string&)>;
/// The same for a typed number.
using NumberCheck = std::function<Status(long long)>;

/// How a field shows: the caption above it (with its hover text), its label for the probe and its
/// ImGui id, the grey hint inside it while it is empty.
struct FieldLook {
  std::string caption{};
  std::string label{};
  const char* hint = "";
  const char* hover = "";
  bool multiline = false;
  float width = -1;  ///< ImGui's item width: negative is that much short of the right edge
};

/// A text field over `value`; a typed text that `check` refuses stays in the field, and `value`
/// keeps what it held. True when `value` changed.
bool text_field(InspectorState& state, const FieldLook& look, std::string& value, const TextCheck& check = {});

/// A whole-number field over `value`, kept within `min` and `max`; refused like a text.
bool number_field(InspectorState& state, const FieldLook& look, long long& value, long long min, long long max,
                  const NumberCheck& check = {});

/// A wrapped line in the warning colour.
void warning_line(const std::string& text);
/// A wrapped line in the error colour.
void error_line(const std::string& text);
/// A wrapped line in the quiet colour.
void quiet_line(const std::string& text);
/// A dark box with an amber rule down its left edge around a wrapped text.
void note_box(const std::string& text, const std::string& label);

/// Drops the refused values when the inspector has turned to something else.
void forget_refused_unless(InspectorState& state, const std::string& shown);

}  // namespace korrimand::studio
