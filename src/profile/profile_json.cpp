/*
 * Converts profiles, tiles, actions, conditions and portable deck files between parsed JSON values
 * and the records of profile.h, and back to text through nlohmann ordered_json. Actions and
 * conditions are tagged records. read_tag picks the type from the `type` key, then action_fields
 * or cond_fields walk that type's fields, calling either a reading callback over JsonFields or a
 * writing callback into an ordered_json. Both directions therefore follow one field list. Toggles,
 * sequences and nested conditions recurse through read_action and read_cond when reading, and
 * through action_json and cond_json when writing. The other records are read with chained
 * JsonFields calls and written key by key.
 */
#include "profile/profile_json.h"

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/json_write.h"

namespace korrimand {
namespace {

using nlohmann::ordered_json;

template <typename Enum, std::size_t N>
std::array<std::string_view, N> names_of(const std::array<Enum, N>& all, std::string_view (*name_of)(Enum)) {
  // Index i of the result holds the name of all[i], and read_tag depends on both arrays keeping
  // this same order.
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = name_of(all[i]);
  return names;
}

// Built once at static initialisation from the constexpr type arrays and the name functions.
const auto action_names = names_of(all_action_types, action_type_name);
const auto cond_names = names_of(all_cond_types, cond_type_name);

// The `type` of a tagged record, looked up among `names`.
template <typename Enum, std::size_t N>
Result<Enum> read_tag(const JsonObject& object, const std::array<Enum, N>& all,
                      const std::array<std::string_view, N>& names) {
  // A missing `type` key fails with the error from require.
  auto tag = object.require("type");
  if (!tag) return fail(std::move(tag.error()));
  // The tag must be a JSON string; a number or an object is refused here.
  auto name = json_string(**tag);
  if (!name) return fail(std::move(name.error()));
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == *name) return all[i];
  }
  // The error points at the end of the tag and lists every name of this enum.
  return fail(unknown_variant((*tag)->end, *name, std::span<const std::string_view>(names)));
}

// How a field of a tagged record is read and written: `required` fields are read as required and
// always written; `optional` ones may be left out but are always written; `when_set` ones are
// written only when they hold something.
enum class Presence { required, optional, when_set };

// The fields of each action type, the one list that both the reader and the writer follow.
template <typename Action, typename Field>
void action_fields(Action& action, Field&& field) {
  using enum Presence;
  switch (action.type) {
    // These types carry no fields, so they are written as just {"type": ...} and read with nothing
    // more.
    case ActionType::none:
    case ActionType::pin_toggle:
    case ActionType::oracle:
    case ActionType::join_meeting:
      break;
    case ActionType::key:
      field("chord", action.chord, json_string, required);
      break;
    case ActionType::media:
      field("name", action.name, json_string, required);
      break;
    case ActionType::goto_page:
      field("page", action.page, json_u8, required);
      break;
    case ActionType::goto_profile:
      field("profile", action.profile, json_u8, required);
      break;
    case ActionType::launch:
      field("path", action.path, json_string, required);
      // An optional field is still always written, so a launch with no args writes "args": "".
      field("args", action.args, json_string, optional);
      break;
    case ActionType::shell:
      field("command", action.command, json_string, required);
      break;
    case ActionType::http:
      field("url", action.url, json_string, required);
      field("method", action.method, json_string, optional);
      field("body", action.body, json_string, optional);
      break;
    case ActionType::url:
      field("url", action.url, json_string, required);
      break;
    case ActionType::repeat:
      // An `every` that is left out stays 0.
      field("every", action.every, json_u16, optional);
      break;
    case ActionType::timer:
      field("action", action.action, json_string, optional);
      field("name", action.name, json_string, optional);
      field("secs", action.secs, json_u32, optional);
      break;
    case ActionType::toggle:
      field("state", action.state, json_string, required);
      // On and off are read recursively with read_action. They are always written through the Box
      // overload of field_json, so an unset one appears as {"type": "none"}.
      field("on", action.on, read_action, optional);
      field("off", action.off, read_action, optional);
      break;
    case ActionType::text:
      field("text", action.text, json_string, required);
      break;
    case ActionType::extension:
      field("action", action.action, json_string, required);
      break;
    case ActionType::sequence:
      field("steps", action.steps, array_of(read_action), required);
      break;
    case ActionType::delay:
      field("ms", action.ms, json_u16, required);
      break;
  }
}

// The fields of each condition type, for the reader and the writer alike.
template <typename Condition, typename Field>
void cond_fields(Condition& cond, Field&& field) {
  using enum Presence;
  switch (cond.type) {
    case CondType::meeting_within:
      field("minutes", cond.minutes, json_u16, required);
      break;
    case CondType::title_contains:
      field("text", cond.text, json_string, required);
      break;
    case CondType::app_is:
      field("app", cond.app, json_string, required);
      break;
    case CondType::state:
      field("key", cond.key, json_string, required);
      // These are when_set fields: each is written only when the optional holds a value, so a
      // missing bound stays missing after a write and a reread.
      field("is", cond.is, json_bool, when_set);
      field("at_least", cond.at_least, json_f64, when_set);
      field("at_most", cond.at_most, json_f64, when_set);
      break;
    case CondType::time_between:
      field("from", cond.from, json_string, required);
      field("to", cond.to, json_string, required);
      break;
    case CondType::field:
      field("field", cond.field, json_string, required);
      // The JSON key is "is", but it fills field_is. Because empty means not given, reading "is":
      // "" gives the same record as leaving the key out, and writing drops it.
      field("is", cond.field_is, json_string, when_set);
      field("contains", cond.contains, json_string, when_set);
      break;
    case CondType::all:
    case CondType::any:
      field("conditions", cond.conditions, array_of(read_cond), required);
      break;
    case CondType::not_:
      field("condition", cond.condition, read_cond, required);
      break;
  }
}

auto reading(JsonFields& fields) {
  // Both optional and when_set fields are read through fields.optional; only Presence::required
  // reads as required. The lambda holds `fields` by reference, so it must be used while that
  // object lives, as read_action and read_cond do.
  return [&fields](const char* key, auto& member, auto read, Presence presence) {
    if (presence == Presence::required) {
      fields.required(key, member, read);
    } else {
      fields.optional(key, member, read);
    }
  };
}

// Declared ahead so that the Box and vector overloads below resolve nested actions and conditions
// to these non-template versions. The catch-all template would otherwise try to convert the record
// straight to ordered_json.
ordered_json field_json(const ActionSpec& action);
ordered_json field_json(const Cond& cond);
template <typename T>
ordered_json field_json(const T& value) {
  // Plain strings, numbers and booleans go through nlohmann's own conversion.
  return value;
}
template <typename T>
ordered_json field_json(const Box<T>& boxed) {
  return field_json(*boxed);
}
template <typename T>
ordered_json field_json(const std::optional<T>& value) {
  // Dereferences without a check. The optional members in the field lists are all when_set, and
  // `writing` skips them when they are empty.
  return field_json(*value);
}
template <typename T>
ordered_json field_json(const std::vector<T>& values) {
  ordered_json out = ordered_json::array();
  for (const T& value : values) out.push_back(field_json(value));
  return out;
}

template <typename T>
bool is_set(const T& value) {
  // A member counts as set if it has a value (optional) or is non-empty (strings, vectors).
  // Anything else, such as a number 0, always counts as set.
  if constexpr (requires { value.has_value(); }) {
    return value.has_value();
  } else if constexpr (requires { value.empty(); }) {
    return !value.empty();
  } else {
    return true;
  }
}

auto writing(ordered_json& out) {
  return [&out](const char* key, const auto& member, auto, Presence presence) {
    // Only when_set fields are ever left out. Required and optional fields are written even when
    // they hold defaults.
    if (presence == Presence::when_set && !is_set(member)) return;
    // ordered_json keeps insertion order, so keys follow "type" in the order the field list names
    // them.
    out[key] = field_json(member);
  };
}

ordered_json field_json(const ActionSpec& action) {
  return action_json(action);
}
ordered_json field_json(const Cond& cond) {
  return cond_json(cond);
}

Result<ScreenSpec> read_screen(const JsonValue& value) {
  auto object = JsonObject::open(value, "a screen");
  if (!object) return fail(std::move(object.error()));
  ScreenSpec screen;
  JsonFields fields(*object);
  // All three fields may be left out, leaving an empty colour, an empty image and tint 0.
  fields.optional("color", screen.color, json_string)
      .optional("image", screen.image, json_string)
      .optional("tint", screen.tint, json_u8);
  return done(fields, std::move(screen));
}

Result<Variant> read_alternate(const JsonValue& value) {
  auto object = JsonObject::open(value, "an alternate");
  if (!object) return fail(std::move(object.error()));
  Variant alternate;
  JsonFields fields(*object);
  // Only cond is required. An absent label, bg or tap stays nullopt, which means the tile's own
  // value is used.
  fields.required("cond", alternate.cond, read_cond)
      .optional("label", alternate.label, json_string)
      .optional("bg", alternate.bg, json_string)
      .optional("tap", alternate.tap, read_action);
  return done(fields, std::move(alternate));
}

// Writes a text key only when it holds something.
void put_non_empty(ordered_json& out, const char* key, const std::string& text) {
  if (!text.empty()) out[key] = text;
}

ordered_json live_face_json(const LiveFace& live) {
  // A widget is written as a one-key object and every other kind as a bare string, mirroring
  // read_live_face.
  if (live.kind == LiveKind::widget) return ordered_json{{"widget", live.widget}};
  return std::string(live_kind_name(live.kind));
}

ordered_json screen_json(const ScreenSpec& screen) {
  ordered_json out = ordered_json::object();
  put_non_empty(out, "color", screen.color);
  put_non_empty(out, "image", screen.image);
  // tint is always written, while colour and image are written only when non-empty.
  out["tint"] = screen.tint;
  return out;
}

ordered_json alternate_json(const Variant& alternate) {
  ordered_json out = ordered_json::object();
  out["cond"] = cond_json(alternate.cond);
  // Only the parts that are present are written, so an absent part reads back as absent.
  if (alternate.label) out["label"] = *alternate.label;
  if (alternate.bg) out["bg"] = *alternate.bg;
  if (alternate.tap) out["tap"] = action_json(*alternate.tap);
  return out;
}

Result<std::map<std::string, std::string>> read_icons(const JsonValue& value) {
  auto object = JsonObject::open(value, "a map of pictures");
  if (!object) return fail(std::move(object.error()));
  std::map<std::string, std::string> icons;
  // Walks the raw members instead of going through JsonFields, so that duplicate keys can be
  // caught here. The error points at the repeated key's end, and every value must be a string.
  for (const JsonMember& member : value.members) {
    if (icons.contains(member.key)) {
      return fail(json_error(fmt::format("duplicate field `{}`", member.key), member.key_end));
    }
    auto base64 = json_string(member.value);
    if (!base64) return fail(std::move(base64.error()));
    icons.emplace(member.key, std::move(*base64));
  }
  return icons;
}

Result<Portable> read_portable(const JsonValue& value) {
  auto object = JsonObject::open(value, "a deck file");
  if (!object) return fail(std::move(object.error()));
  Portable portable;
  JsonFields fields(*object);
  // The file's keys are "schemaVersion" and "requires", which differ from the member names.
  // requires and icons may be left out and then stay empty.
  fields.required("schemaVersion", portable.schema_version, json_u32)
      .required("profile", portable.profile, read_profile)
      .optional("requires", portable.dependencies, array_of(read_dependency))
      .optional("icons", portable.icons, read_icons);
  return done(fields, std::move(portable));
}

}  // namespace

Result<Profile> profile_from_json(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return fail(std::move(document.error()));
  // The whole text must hold one profile object.
  return read_profile(*document);
}

Result<Profile> read_profile(const JsonValue& value) {
  auto object = JsonObject::open(value, "a profile");
  if (!object) return fail(std::move(object.error()));
  Profile profile;
  JsonFields fields(*object);
  fields.required("name", profile.name, json_string)
      .optional("match", profile.match, array_of(json_string))
      .optional("match_title", profile.match_title, json_string)
      .nullable("screen", profile.screen, read_screen)
      .required("pages", profile.pages, array_of(array_of(read_tile)));
  return done(fields, std::move(profile));
}

Result<TileSpec> read_tile(const JsonValue& value) {
  auto object = JsonObject::open(value, "a tile");
  if (!object) return fail(std::move(object.error()));
  TileSpec tile;
  JsonFields fields(*object);
  fields.optional("label", tile.label, json_string)
      .nullable("live", tile.live, read_live_face)
      .optional("icon", tile.icon, json_string)
      .optional("bg", tile.bg, json_string)
      .nullable("tap", tile.tap, read_action)
      .nullable("hold", tile.hold, read_action)
      .optional("tap_confirm", tile.tap_confirm, json_bool)
      .optional("hold_confirm", tile.hold_confirm, json_bool)
      .optional("when", tile.when, array_of(read_alternate));
  return done(fields, std::move(tile));
}

Result<ActionSpec> read_action(const JsonValue& value) {
  auto object = JsonObject::open(value, "an action");
  if (!object) return fail(std::move(object.error()));
  auto type = read_tag(*object, all_action_types, action_names);
  if (!type) return fail(std::move(type.error()));
  // The type is set before action_fields so that its switch reads only this type's fields, while
  // every other member stays at its default.
  ActionSpec action{.type = *type};
  JsonFields fields(*object);
  action_fields(action, reading(fields));
  return done(fields, std::move(action));
}

Result<Cond> read_cond(const JsonValue& value) {
  auto object = JsonObject::open(value, "a condition");
  if (!object) return fail(std::move(object.error()));
  auto type = read_tag(*object, all_cond_types, cond_names);
  if (!type) return fail(std::move(type.error()));
  Cond cond{.type = *type};
  JsonFields fields(*object);
  cond_fields(cond, reading(fields));
  return done(fields, std::move(cond));
}

Result<LiveFace> read_live_face(const JsonValue& value) {
  // Parallel arrays: names[i] reads as kinds[i]. widget is missing here because a widget is
  // accepted only in its object form.
  static constexpr std::array<std::string_view, 5> names = {"media", "timer", "disk", "meeting", "oracle"};
  static constexpr std::array<LiveKind, 5> kinds = {LiveKind::media, LiveKind::timer, LiveKind::disk, LiveKind::meeting,
                                                    LiveKind::oracle};
  if (value.kind == JsonKind::string) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == value.text) return LiveFace{.kind = kinds[i]};
    }
    return fail(unknown_variant(value.end, value.text, std::span<const std::string_view>(names)));
  }
  if (value.kind != JsonKind::object) return fail(invalid_type(value, "a live face"));
  // The object form must hold exactly one member, and that member must be `widget`.
  if (value.members.size() != 1) return fail(invalid_value(value, "a map with the single key `widget`"));
  const JsonMember& member = value.members.front();
  if (member.key != "widget") return fail(unknown_variant(member.key_end, member.key, {"widget"}));
  auto widget = json_string(member.value);
  if (!widget) return fail(std::move(widget.error()));
  return LiveFace{.kind = LiveKind::widget, .widget = std::move(*widget)};
}

Result<Dependency> read_dependency(const JsonValue& value) {
  auto object = JsonObject::open(value, "a dependency");
  if (!object) return fail(std::move(object.error()));
  Dependency dependency;
  JsonFields fields(*object);
  fields.required("id", dependency.id, json_string).optional("version", dependency.version, json_string);
  return done(fields, std::move(dependency));
}

ordered_json profile_json(const Profile& profile) {
  ordered_json out = ordered_json::object();
  out["name"] = profile.name;
  // match and match_title are written only when non-empty. When they are read back absent, they
  // are empty again, so the record survives a round trip.
  if (!profile.match.empty()) out["match"] = profile.match;
  put_non_empty(out, "match_title", profile.match_title);
  if (profile.screen) out["screen"] = screen_json(*profile.screen);
  ordered_json pages = ordered_json::array();
  for (const Page& page : profile.pages) {
    ordered_json tiles = ordered_json::array();
    for (const TileSpec& tile : page) tiles.push_back(tile_json(tile));
    pages.push_back(std::move(tiles));
  }
  out["pages"] = std::move(pages);
  return out;
}

ordered_json tile_json(const TileSpec& tile) {
  ordered_json out = ordered_json::object();
  // label, icon, bg, tap and hold are always written. A tap of type none appears as {"type":
  // "none"}.
  out["label"] = tile.label;
  if (tile.live) out["live"] = live_face_json(*tile.live);
  out["icon"] = tile.icon;
  out["bg"] = tile.bg;
  out["tap"] = action_json(tile.tap);
  out["hold"] = action_json(tile.hold);
  // The confirm flags are written only when true, and an absent flag reads back as false.
  if (tile.tap_confirm) out["tap_confirm"] = true;
  if (tile.hold_confirm) out["hold_confirm"] = true;
  if (!tile.when.empty()) {
    ordered_json when = ordered_json::array();
    for (const Variant& alternate : tile.when) when.push_back(alternate_json(alternate));
    out["when"] = std::move(when);
  }
  return out;
}

ordered_json action_json(const ActionSpec& action) {
  ordered_json out = ordered_json::object();
  // type is put in first, so it leads the object ahead of the type's own fields.
  out["type"] = std::string(action_type_name(action.type));
  action_fields(action, writing(out));
  return out;
}

ordered_json cond_json(const Cond& cond) {
  ordered_json out = ordered_json::object();
  out["type"] = std::string(cond_type_name(cond.type));
  cond_fields(cond, writing(out));
  return out;
}

ordered_json dependency_json(const Dependency& dependency) {
  ordered_json out = ordered_json::object();
  out["id"] = dependency.id;
  if (dependency.version) out["version"] = *dependency.version;
  return out;
}

Result<std::string> profile_to_json(const Profile& profile) {
  return write_json(profile_json(profile), JsonLayout::pretty);
}

Result<std::string> profiles_to_json(const std::vector<Profile>& profiles) {
  ordered_json all = ordered_json::array();
  for (const Profile& profile : profiles) all.push_back(profile_json(profile));
  // A list of profiles uses the compact layout, while a single profile file is pretty.
  return write_json(all, JsonLayout::compact);
}

Result<Portable> portable_from_json(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return fail(std::move(document.error()));
  return read_portable(*document);
}

Result<std::string> portable_to_json(const Portable& portable) {
  ordered_json out = ordered_json::object();
  out["schemaVersion"] = portable.schema_version;
  out["profile"] = profile_json(portable.profile);
  // requires and icons are written only when they hold something, matching their optional reading.
  if (!portable.dependencies.empty()) {
    ordered_json needs = ordered_json::array();
    for (const Dependency& dependency : portable.dependencies) needs.push_back(dependency_json(dependency));
    out["requires"] = std::move(needs);
  }
  if (!portable.icons.empty()) {
    ordered_json icons = ordered_json::object();
    // std::map iterates in key order, so pictures are written sorted by path.
    for (const auto& [path, base64] : portable.icons) icons[path] = base64;
    out["icons"] = std::move(icons);
  }
  return write_json(out, JsonLayout::pretty);
}

}  // namespace korrimand
