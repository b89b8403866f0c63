/*
 * Draws the inspector for one ActionSpec in ImGui. action_editor offers the kinds allowed at this
 * place and resets the action to default_action when the kind changes, then kind_fields draws that
 * kind's fields. Toggle branches and macro steps call action_editor again with a narrower place.
 * Validators ask the compiler's rules or the curl argument builder about a copy of the action
 * holding the new text. Every widget reports whether it changed the action, and callers OR these
 * flags upward.
 */
#include "studio/action_editor.h"

#include <array>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "actions/commands.h"
#include "compile/action_encoding.h"
#include "compile/chord.h"
#include "compile/config_format.h"
#include "compile/tile_rules.h"
#include "platform/system.h"
#include "studio/chord_recorder.h"
#include "studio/gui_probe.h"
#include "studio/inspector_fields.h"
#include "studio/studio_view.h"
#include "platform/process.h"

namespace korrimand::studio {
namespace {

// The chooser's order, with the words it shows.
constexpr std::array<std::pair<ActionType, std::string_view>, 19> action_kinds = {{
    {ActionType::none, "none"},
    {ActionType::key, "key"},
    {ActionType::text, "text"},
    {ActionType::media, "media"},
    {ActionType::launch, "launch"},
    {ActionType::shell, "shell"},
    {ActionType::http, "http"},
    {ActionType::url, "url"},
    {ActionType::goto_page, "page"},
    {ActionType::goto_profile, "profile"},
    {ActionType::pin_toggle, "pin"},
    {ActionType::repeat, "repeat"},
    {ActionType::timer, "timer"},
    {ActionType::join_meeting, "join"},
    {ActionType::oracle, "oracle"},
    {ActionType::toggle, "toggle"},
    {ActionType::delay, "delay"},
    {ActionType::sequence, "macro"},
    {ActionType::extension, "extension"},
}};

// The kinds whose one word says too little, explained where they are chosen.
std::string kind_hover(ActionType type) {
  // Kinds not listed give an empty text, which choice treats as having no hover.
  switch (type) {
    case ActionType::pin_toggle:
      return "pins the profile on screen, so the deck stops following the window in front until pressed again";
    case ActionType::join_meeting:
      return "joins the meeting happening now or next, from the calendar set under the device menu";
    case ActionType::oracle:
      return "runs whatever the usage log predicts you will press next; pair it with the oracle live face";
    case ActionType::extension:
      return "runs an action that an installed package declares";
    default:
      return {};
  }
}

// The words a media action may hold; default_action starts at "play".
constexpr std::array<const char*, 7> media_keys = {"play", "next", "prev", "stop", "mute", "volup", "voldown"};
// default_action starts an http action at GET.
constexpr std::array<const char*, 5> http_methods = {"GET", "POST", "PUT", "PATCH", "DELETE"};
// default_action starts a timer at start_stop.
constexpr std::array<const char*, 2> timer_presses = {"start_stop", "reset"};

// A chooser of texts; `chosen` is the index shown, or -1 with `preview` shown instead. A word with a
// non-empty entry in `hovers` explains itself when the pointer rests on it.
bool choice(const std::string& label, const std::vector<std::string>& words, int& chosen, const std::string& preview,
            const std::vector<std::string>& hovers = {}) {
  bool changed = false;
  ImGui::SetNextItemWidth(-1);
  // The "##" prefix hides the label and keys the combo's ImGui id to it, so two editors with
  // different labels never share state.
  if (ImGui::BeginCombo(("##" + label).c_str(), preview.c_str(), ImGuiComboFlags_HeightLargest)) {
    for (int index = 0; index < static_cast<int>(words.size()); ++index) {
      // The index suffix keeps equal words apart as ImGui ids, for example two profiles with the
      // same name.
      const auto item = fmt::format("{}##{}", words[static_cast<std::size_t>(index)], index);
      // Clicking the entry that is already chosen does not count as a change.
      if (ImGui::Selectable(item.c_str(), index == chosen) && index != chosen) {
        chosen = index;
        changed = true;
      }
      note_item(fmt::format("{}: {}", label, words[static_cast<std::size_t>(index)]));
      if (const auto at = static_cast<std::size_t>(index); at < hovers.size() && !hovers[at].empty()) {
        hover_text(hovers[at].c_str());
      }
    }
    ImGui::EndCombo();
  }
  note_item(label);
  note_item(fmt::format("{} shows {}", label, preview));
  return changed;
}

// Finds the value among the words; if several match, the last one wins. A value not among them
// shows as its own text with nothing highlighted. Example: "PATCH" in http_methods gives index 3.
bool word_choice(const std::string& label, std::span<const char* const> words, std::string& value) {
  std::vector<std::string> texts(words.begin(), words.end());
  int chosen = -1;
  for (std::size_t index = 0; index < texts.size(); ++index) {
    if (texts[index] == value) chosen = static_cast<int>(index);
  }
  if (!choice(label, texts, chosen, value)) return false;
  // chosen is a valid index here, because choice reports a change only after setting it.
  value = texts[static_cast<std::size_t>(chosen)];
  return true;
}

// An empty hover adds no tooltip.
void caption(const char* text, const char* hover = "") {
  ImGui::TextUnformatted(text);
  if (*hover != '\0') hover_text(hover);
}

// A tile holding just this action, to ask the compiler's tile rules about it.
TileSpec tile_with_tap(const ActionEditing& editing, const ActionSpec& action) {
  // Copies only the label and this action as the tap, so the rules judge the action without the
  // tile's hold or live face.
  TileSpec tile;
  tile.label = editing.tile.label;
  tile.tap = action;
  return tile;
}

// The text is checked by parse_chord. A recorded chord is written straight into the action, and
// the field's refused entry is erased so an old error no longer shows.
bool key_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  auto& state = editing.app.inspector_state;
  const auto field = label + " Chord";
  bool changed = text_field(state, FieldLook{"Chord", field, "e.g. ctrl+shift+t"}, action.chord,
                            [](const std::string& text) -> Status {
                              auto parsed = parse_chord(text);
                              if (!parsed) return std::unexpected(parsed.error());
                              return {};
                            });
  if (chord_recorder(state, field, action.chord)) {
    state.refused.erase(field);
    changed = true;
  }
  quiet_line("fired by the device itself, so it works in fullscreen games and elevated windows");
  return changed;
}

// The URL and body validators each check a copy of the action carrying the edited text. curl's
// argument build therefore judges the request as it would be sent.
bool http_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  auto& state = editing.app.inspector_state;
  caption("Method");
  bool changed = word_choice(label + " Method", http_methods, action.method);
  // The request goes through curl; what curl would misread is refused in the runner's words.
  const auto curl_accepts = [](const ActionSpec& candidate) -> Status {
    auto arguments = actions::http_arguments(candidate, actions::WebTool{"curl", "null"});
    if (!arguments) return std::unexpected(arguments.error());
    return {};
  };
  changed |= text_field(state, FieldLook{"URL", label + " URL", "https://"}, action.url,
                        [&](const std::string& text) {
                          // The check runs on a copy, so a refused text never reaches the action.
                          auto candidate = action;
                          candidate.url = text;
                          return curl_accepts(candidate);
                        });
  changed |= text_field(state, FieldLook{"Body", label + " Body", "may be empty"}, action.body,
                        [&](const std::string& text) {
                          auto candidate = action;
                          candidate.body = text;
                          return curl_accepts(candidate);
                        });
  quiet_line(fmt::format("fire-and-forget through {} - nothing reads the response", platform::web_request_program()));
  return changed;
}

// A candidate URL is judged by check_links on a tile holding it as the tap, using the profile's
// name.
bool url_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  const bool changed = text_field(editing.app.inspector_state, FieldLook{"URL", label + " URL", "https://"}, action.url,
                                  [&](const std::string& text) {
                                    auto candidate = action;
                                    candidate.url = text;
                                    return check_links(tile_with_tap(editing, candidate), editing.profile_name);
                                  });
  quiet_line("opened by the PC, in whatever your default browser is");
  quiet_line("https:// links only");
  return changed;
}

// Lists the pages of the selected profile, at most 256 since the target is stored in a byte. A
// target beyond the list highlights nothing but still shows in the preview. Example: page index 4
// of 3 pages shows "page 5 of 3".
bool page_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  const auto& app = editing.app;
  const auto pages = app.profiles[app.selection.profile].pages.size();
  std::vector<std::string> words;
  for (std::size_t page = 0; page < pages && page < 256; ++page) words.push_back(fmt::format("page {} of {}", page + 1, pages));
  int chosen = action.page < pages ? action.page : -1;
  caption("To page");
  const bool changed = choice(label + " To page", words, chosen, fmt::format("page {} of {}", action.page + 1, pages));
  if (changed) action.page = static_cast<std::uint8_t>(chosen);
  quiet_line("swiping sideways on the deck does this too, without spending a tile on it");
  return changed;
}

// The target is stored as an index into the profile list. An index past the end highlights nothing
// and shows "(gone)".
bool profile_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  std::vector<std::string> names;
  for (const auto& profile : editing.app.profiles) names.push_back(profile.name);
  int chosen = action.profile < names.size() ? action.profile : -1;
  caption("To profile");
  const bool changed = choice(label + " To profile", names, chosen, chosen < 0 ? "(gone)" : names[static_cast<std::size_t>(chosen)]);
  if (changed) action.profile = static_cast<std::uint8_t>(chosen);
  quiet_line(
      "stored as a place in the profile order; Studio moves it along when profiles are added, renamed or deleted");
  return changed;
}

// The field accepts 0 to 65535 ms. check_step_time is asked first; then check_repeats judges a
// probe tile whose tap is the key chord "a" and whose hold is this action with the candidate
// period.
bool repeat_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  long long every = action.every;
  const bool changed = number_field(editing.app.inspector_state, FieldLook{"Every (ms)", label + " Every"}, every, 0,
                                    65535, [&](long long ms) -> Status {
                                      // Negative input is raised to 0 before the unsigned
                                      // conversion, so it cannot wrap to a huge value.
                                      if (auto fits = check_step_time(ActionType::repeat, static_cast<unsigned long long>(std::max(ms, 0LL))); !fits) return fits;
                                      // The tile's rules speak of a repeat's period only for a
                                      // tile that could repeat at all, so they are asked with one.
                                      TileSpec probe;
                                      probe.label = editing.tile.label;
                                      probe.tap = ActionSpec{.type = ActionType::key, .chord = "a"};
                                      probe.hold = action;
                                      // The clamp keeps the candidate within the 16-bit field.
                                      probe.hold.every = static_cast<std::uint16_t>(std::clamp(ms, 0LL, 65535LL));
                                      return check_repeats(probe, editing.profile_name);
                                    });
  // Stored only on a change, so an untouched field never rewrites the period.
  if (changed) action.every = static_cast<std::uint16_t>(every);
  const auto& tap = editing.tile.tap;
  // Names what a hold would actually repeat, read from the tile's real tap.
  quiet_line(tap.type == ActionType::key ? fmt::format("repeats {}", tap.chord.empty() ? "an empty chord" : tap.chord)
                                         : std::string("repeats the tap, which is not a key chord yet"));
  quiet_line("Holding this tile repeats its tap, so the tap has to be a key chord - there is no half of a shell or a "
             "macro that means \"and again\". The deck lets go after 10 seconds whatever is still on the panel.");
  return changed;
}

// Example: 125 seconds gives "2:05".
std::string timer_length_text(std::uint32_t secs) { return fmt::format("{}:{:02}", secs / 60, secs % 60); }

// The stored length in seconds is edited as separate minute and second fields and recombined on a
// change. Example: 2 min and 5 s store 125.
bool timer_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  auto& state = editing.app.inspector_state;
  bool changed = text_field(state,
                            FieldLook{"Timer", label + " Timer", "the unnamed one",
                                      "which clock, so two timer tiles are two timers. Tiles that share a name share "
                                      "the clock, which is how a start on one page and a reset on another reach the "
                                      "same one."},
                            action.name);
  caption("Press");
  changed |= word_choice(label + " Press", timer_presses, action.action);
  caption("Counts down from");
  long long minutes = action.secs / 60;
  long long seconds = action.secs % 60;
  // Each field takes half the width less 30 pixels, leaving room for the "min" and "s" labels
  // beside it.
  const float half = ImGui::GetContentRegionAvail().x / 2 - 30;
  const bool minutes_changed =
      number_field(state, FieldLook{.label = label + " minutes", .width = half}, minutes, 0, 71582788);
  ImGui::SameLine();
  ImGui::TextUnformatted("min");
  ImGui::SameLine();
  const bool seconds_changed = number_field(state, FieldLook{.label = label + " seconds", .width = half}, seconds, 0, 59);
  ImGui::SameLine();
  ImGui::TextUnformatted("s");
  // Recombined only when a field changed, so an untouched length stays as stored.
  if (minutes_changed || seconds_changed) {
    action.secs = static_cast<std::uint32_t>(minutes * 60 + seconds);
    changed = true;
  }
  if (action.secs == 0) {
    quiet_line("0 states no length: this counts up as a stopwatch and never goes off, unless another tile on the same "
               "clock sets one - then it shows that.");
  } else {
    quiet_line(fmt::format("{} - at zero the ring goes amber and the strip says so, until you reset it.",
                           timer_length_text(action.secs)));
  }
  // Warns whenever the tile has no live face or one of another kind.
  if (!editing.tile.live || editing.tile.live->kind != LiveKind::timer) {
    warning_line("the tile also needs its `live` face set to `timer`, or nothing shows it");
  }
  return changed;
}

// The switch name is checked by check_toggles on a fresh toggle holding only that name. The on and
// off branches are edited recursively as switch_branch, where offered_action_kinds leaves out
// toggle, so a branch cannot itself be a switch.
bool toggle_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  bool changed = text_field(editing.app.inspector_state, FieldLook{"Switch", label + " Switch", "toggle."},
                            action.state, [&](const std::string& text) {
                              ActionSpec candidate{.type = ActionType::toggle, .state = text};
                              std::set<std::string> states;
                              // Starts from an empty set of names, so the check sees this switch
                              // on its own.
                              return check_toggles(tile_with_tap(editing, candidate), editing.profile_name, states);
                            });
  quiet_line("must start with toggle. - the prefix is what stops a switch shadowing a reading. Anything can then follow "
             "it: a status widget, another tile's alternate, or a package's rule. The two editors below are what runs "
             "when the switch goes on and when it goes off.");
  quiet_line("the switch records what the deck last told the app to do. Mute in the app instead and the tile is wrong "
             "until you press it again.");
  caption("on");
  ImGui::Indent();
  changed |= action_editor(editing, label + " on", action.on.edit(), ActionPlace::switch_branch);
  ImGui::Unindent();
  caption("off");
  ImGui::Indent();
  changed |= action_editor(editing, label + " off", action.off.edit(), ActionPlace::switch_branch);
  ImGui::Unindent();
  return changed;
}

// The wait is limited to 0 to 65535 ms and checked by check_step_time. The rounding the hint
// mentions is the one macro_wait_ms applies.
bool delay_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  long long ms = action.ms;
  const bool changed = number_field(editing.app.inspector_state, FieldLook{"Wait (ms)", label + " Wait"}, ms, 0, 65535,
                                    [](long long value) {
                                      return check_step_time(ActionType::delay,
                                                             static_cast<unsigned long long>(std::max(value, 0LL)));
                                    });
  if (changed) action.ms = static_cast<std::uint16_t>(ms);
  quiet_line("waits on the device, between the steps of a macro. Rounded to 10ms.");
  return changed;
}

// Shows a counter in warning style once it reaches its limit, and quietly otherwise.
void counter_line(const std::string& text, bool at_limit) {
  if (at_limit) {
    warning_line(text);
  } else {
    quiet_line(text);
  }
}

// Each step is drawn under its own pushed id, so every "remove" button stays distinct. Its editor
// is called as a macro_step, which offers delay and withholds sequence and toggle.
bool macro_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  quiet_line("replayed by the device off the card, so a key step stays a real keystroke and reaches fullscreen games "
             "and elevated windows. A step cannot itself be a macro.");
  bool changed = false;
  std::optional<std::size_t> removed;
  for (std::size_t index = 0; index < action.steps.size(); ++index) {
    const auto step = fmt::format("{} step {}", label, index + 1);
    ImGui::PushID(step.c_str());
    ImGui::Separator();
    ImGui::Text("step %zu", index + 1);
    ImGui::SameLine();
    // Only the index is recorded, and the erase waits until after the loop so the indices stay
    // valid while the steps are drawn.
    if (ImGui::SmallButton("remove")) removed = index;
    note_item(step + " remove");
    ImGui::Indent();
    changed |= action_editor(editing, step, action.steps[index], ActionPlace::macro_step);
    ImGui::Unindent();
    ImGui::PopID();
  }
  if (removed) {
    action.steps.erase(action.steps.begin() + static_cast<std::ptrdiff_t>(*removed));
    changed = true;
  }
  // The add button is disabled once the step count reaches the device's maximum.
  const bool full = action.steps.size() >= card::max_macro_length;
  ImGui::BeginDisabled(full);
  const bool add = ImGui::Button(("+ step##" + label).c_str());
  ImGui::EndDisabled();
  note_item(label + " + step");
  if (full) hover_text(fmt::format("the device replays at most {} steps from one tile", card::max_macro_length).c_str());
  if (add) {
    // A new step is a default-constructed ActionSpec.
    action.steps.push_back(ActionSpec{});
    changed = true;
  }
  const auto waited = macro_wait_ms(action);
  counter_line(fmt::format("{} / {} steps", action.steps.size(), card::max_macro_length), full);
  note_item(label + " steps counter");
  // The counter turns to warning style at exactly the limit, while the refusal warning below
  // appears only above it.
  counter_line(fmt::format("{} / {} ms waiting", waited, max_macro_wait_ms), waited >= max_macro_wait_ms);
  note_item(label + " wait counter");
  if (waited > max_macro_wait_ms) {
    warning_line("the deck refuses a macro that waits this long - it would stop answering");
    note_item(label + " waits too long");
  }
  return changed;
}

// A popup lists each installed capability as "key - title", and picking a different one stores its
// key. A chosen key that no package provides draws a warning; otherwise the permission its package
// was installed with is shown.
bool extension_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  const auto& registry = editing.app.registry;
  quiet_line(kind_hover(ActionType::extension));
  caption("Capability");
  const auto popup = label + " capabilities";
  ImGui::TextUnformatted(action.action.empty() ? "(none chosen)" : action.action.c_str());
  ImGui::SameLine();
  if (ImGui::SmallButton(("choose...##" + label).c_str())) ImGui::OpenPopup(popup.c_str());
  note_item(label + " choose capability");
  bool changed = false;
  if (ImGui::BeginPopup(popup.c_str())) {
    for (const auto& capability : registry.capabilities) {
      const auto line = fmt::format("{} - {}", capability.key, capability.title);
      if (ImGui::Selectable(line.c_str(), capability.key == action.action) && capability.key != action.action) {
        action.action = capability.key;
        changed = true;
      }
      note_item(fmt::format("{} capability: {}", label, capability.key));
    }
    if (registry.capabilities.empty()) ImGui::TextDisabled("no capabilities");
    ImGui::EndPopup();
  }
  if (registry.capabilities.empty()) {
    quiet_line("no packages are installed. device \xe2\x96\xb8 Install a package... adds one and the list updates at once; "
               "`korrimand package install <file>` is the same door from a shell.");
  }
  // With nothing chosen there is no package to describe.
  if (action.action.empty()) return changed;
  if (const auto* capability = find_capability(registry, action.action)) {
    quiet_line(capability->needs ? fmt::format("Its package was installed with the {} permission.",
                                               permission_name(*capability->needs))
                                 : std::string("Needs no special permission."));
  } else {
    warning_line("no package provides this - may have been uninstalled");
  }
  return changed;
}

// Dispatches on the kind. Kinds that have no fields draw at most a note and report no change.
bool kind_fields(ActionEditing& editing, const std::string& label, ActionSpec& action) {
  auto& state = editing.app.inspector_state;
  switch (action.type) {
    case ActionType::none: return false;
    case ActionType::key: return key_fields(editing, label, action);
    case ActionType::text: {
      const bool changed = text_field(state, FieldLook{"Text", label + " Text", "", "", true}, action.text);
      quiet_line("typed by the PC, so any length and any character - but unlike a key chord it will not reach "
                 "elevated windows or some fullscreen games. A line break presses Enter, so end with one to submit.");
      return changed;
    }
    case ActionType::media:
      caption("Key");
      return word_choice(label + " Key", media_keys, action.name);
    case ActionType::launch: {
      // Built once per process, on the first launch editor drawn.
      static const std::string program_hint = fmt::format("e.g. {}, or a full path", platform::example_program());
      bool changed = text_field(state, FieldLook{"Program", label + " Program", program_hint.c_str()}, action.path);
      changed |= text_field(state, FieldLook{"Arguments", label + " Arguments", "may be empty"}, action.args);
      return changed;
    }
    case ActionType::shell: {
      const bool changed = text_field(state, FieldLook{"Command", label + " Command"}, action.command);
      quiet_line("run by the PC through the shell, with your account's privileges and no confirmation. A tile is one "
                 "touch away from whatever this says.");
      return changed;
    }
    case ActionType::http: return http_fields(editing, label, action);
    case ActionType::url: return url_fields(editing, label, action);
    case ActionType::goto_page: return page_fields(editing, label, action);
    case ActionType::goto_profile: return profile_fields(editing, label, action);
    case ActionType::pin_toggle:
      quiet_line("stops the deck following windows until pressed again; the strip frames the app icon while pinned");
      return false;
    case ActionType::repeat: return repeat_fields(editing, label, action);
    case ActionType::timer: return timer_fields(editing, label, action);
    case ActionType::join_meeting:
      quiet_line("opens the conferencing link of the meeting in progress, or of the next one, from the calendar "
                 "address set under the device menu");
      return false;
    case ActionType::oracle:
      quiet_line("runs what the tile's oracle face names; it needs that face and a usage log with a pattern");
      return false;
    case ActionType::toggle: return toggle_fields(editing, label, action);
    case ActionType::delay: return delay_fields(editing, label, action);
    case ActionType::sequence: return macro_fields(editing, label, action);
    case ActionType::extension: return extension_fields(editing, label, action);
  }
  // Reached only by a type outside the listed enumerators.
  return false;
}

}  // namespace

// Searches action_kinds in order; a type not in the table gives an empty word.
std::string_view action_kind_word(ActionType type) {
  for (const auto& [kind, word] : action_kinds) {
    if (kind == type) return word;
  }
  return {};
}

// Filters action_kinds by place, keeping the table's order. Repeat is offered only for a hold, and
// delay only for a macro step. Sequence is withheld from a macro step, and toggle from a macro
// step and a switch branch. Example: a macro step gets 16 of the 19 kinds and a hold gets 18.
std::vector<ActionType> offered_action_kinds(ActionPlace place) {
  std::vector<ActionType> kinds;
  for (const auto& [kind, word] : action_kinds) {
    if (kind == ActionType::repeat && place != ActionPlace::hold) continue;
    if (kind == ActionType::delay && place != ActionPlace::macro_step) continue;
    if (kind == ActionType::sequence && place == ActionPlace::macro_step) continue;
    if (kind == ActionType::toggle && (place == ActionPlace::macro_step || place == ActionPlace::switch_branch)) continue;
    kinds.push_back(kind);
  }
  return kinds;
}

// Every field except the type and the listed defaults keeps ActionSpec's default, so changing kind
// drops the previous kind's settings.
ActionSpec default_action(ActionType type) {
  ActionSpec action;
  action.type = type;
  switch (type) {
    case ActionType::media: action.name = "play"; break;
    case ActionType::http:
      action.method = "GET";
      action.url = "https://";
      break;
    case ActionType::url: action.url = "https://"; break;
    case ActionType::timer: action.action = "start_stop"; break;
    case ActionType::toggle: action.state = "toggle."; break;
    case ActionType::delay: action.ms = 100; break;
    default: break;
  }
  return action;
}

// Counts only the macro's own delay steps. Example: 104 ms counts as 100 and 105 ms as 110.
unsigned macro_wait_ms(const ActionSpec& macro) {
  unsigned waited = 0;
  for (const auto& step : macro.steps) {
    // The card keeps tens of milliseconds, rounded half up, as the compiler encodes them.
    if (step.type == ActionType::delay) waited += (step.ms + 5u) / 10u * 10u;
  }
  return waited;
}

// A current type not offered at this place leaves chosen at -1, and its word still shows as the
// preview. Choosing a kind replaces the whole action with that kind's defaults before its fields
// are drawn.
bool action_editor(ActionEditing& editing, const std::string& label, ActionSpec& action, ActionPlace place) {
  const auto kinds = offered_action_kinds(place);
  std::vector<std::string> words;
  std::vector<std::string> hovers;
  int chosen = -1;
  for (std::size_t index = 0; index < kinds.size(); ++index) {
    words.emplace_back(action_kind_word(kinds[index]));
    hovers.push_back(kind_hover(kinds[index]));
    if (kinds[index] == action.type) chosen = static_cast<int>(index);
  }
  // Scopes the ImGui ids of everything below to this editor's label, so nested editors do not
  // collide.
  ImGui::PushID(label.c_str());
  bool changed = false;
  if (choice(label + " kind", words, chosen, std::string(action_kind_word(action.type)), hovers)) {
    action = default_action(kinds[static_cast<std::size_t>(chosen)]);
    changed = true;
  }
  changed |= kind_fields(editing, label, action);
  ImGui::PopID();
  return changed;
}

}  // namespace korrimand::studio
