/*
 * Reads a package manifest from JSON into a Manifest and then checks it as a whole. Each read_*
 * function opens one JSON object and fills a record field by field through JsonFields, with
 * enumerated strings matched by position against the name tables. validate then runs the check_*
 * functions in a fixed order and returns the first failure. load_manifest chains the size-limited
 * file read, the parse and read in parse_manifest, and validation, so a Manifest it yields has
 * passed every check.
 */
#include "packages/manifest.h"

#include <algorithm>
#include <functional>
#include <set>
#include <span>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json_read.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "base/version.h"
#include "platform/files.h"
#include "profile/cond_shape.h"
#include "profile/profile_json.h"
#include "profile/web_request.h"

namespace korrimand {
namespace {

// Each table lists names in enumerator order: read_name turns a position into the enumerator, and
// permission_name indexes the other way, so reordering either side changes what a name means.
constexpr std::array<std::string_view, 3> permission_names = {"network", "process.launch", "automation"};
constexpr std::array<std::string_view, 5> action_kind_names = {"url", "notify", "launch", "shell", "http"};
constexpr std::array<std::string_view, 6> widget_type_names = {"arc", "spark", "metric", "text", "progress", "status"};
constexpr std::array<std::string_view, 3> widget_warn_names = {"high", "low", "never"};
// The running version compared with a manifest's minimumVersion; check_minimum_version uses its
// parse directly, so this must stay a parsable version.
constexpr std::string_view this_korrimand = "0.2.1";

// A string that must be one of `names`; the answer is its position, as the matching enumerator.
template <typename Enum, std::size_t N>
Result<Enum> read_name(const JsonValue& value, const std::array<std::string_view, N>& names) {
  auto text = json_string(value);
  if (!text) return fail(std::move(text.error()));
  const auto found = std::ranges::find(names, *text);
  // An unknown name is reported with the value's end position, the text and the accepted names.
  if (found == names.end()) return fail(unknown_variant(value.end, *text, std::span<const std::string_view>(names)));
  return static_cast<Enum>(found - names.begin());
}

template <typename Enum, std::size_t N>
auto name_reader(const std::array<std::string_view, N>& names) {
  // The lambda keeps a reference to the table; each table passed here is a namespace-scope
  // constant, so it outlives the reader.
  return [&names](const JsonValue& value) { return read_name<Enum>(value, names); };
}

// The publisher is an object whose only read field is name; the result is that string, or empty
// when it is absent.
Result<std::string> read_publisher(const JsonValue& value) {
  auto object = JsonObject::open(value, "a publisher");
  if (!object) return fail(std::move(object.error()));
  std::string name;
  JsonFields fields(*object);
  fields.optional("name", name, json_string);
  return done(fields, std::move(name));
}

Result<std::string> read_requires(const JsonValue& value) {
  auto object = JsonObject::open(value, "a requirement");
  if (!object) return fail(std::move(object.error()));
  std::string minimum;
  JsonFields fields(*object);
  fields.optional("minimumVersion", minimum, json_string);
  return done(fields, std::move(minimum));
}

// Reads the fields that belong to the kind already read, and the other fields of PkgAction stay
// empty. url and shell need one required string each, notify and launch add an optional one, and
// http takes an optional method and body.
void read_action_kind_fields(JsonFields& fields, PkgAction& action) {
  switch (action.kind) {
    case PkgActionKind::url: fields.required("url", action.url, json_string); break;
    case PkgActionKind::notify:
      fields.required("body", action.body, json_string).optional("from", action.from, json_string);
      break;
    case PkgActionKind::launch:
      fields.required("path", action.path, json_string).optional("args", action.args, array_of(json_string));
      break;
    case PkgActionKind::shell: fields.required("command", action.command, json_string); break;
    case PkgActionKind::http:
      fields.required("url", action.url, json_string)
          .optional("method", action.method, json_string)
          .optional("body", action.body, json_string);
      break;
  }
}

Result<PkgAction> read_pkg_action(const JsonValue& value) {
  auto object = JsonObject::open(value, "an action");
  if (!object) return fail(std::move(object.error()));
  PkgAction action;
  JsonFields fields(*object);
  fields.required("id", action.id, json_string)
      .optional("title", action.title, json_string)
      .required("type", action.kind, name_reader<PkgActionKind>(action_kind_names));
  // Kind fields are read only after id and type read cleanly, since a failed type would leave kind
  // at its default of notify and ask for the wrong fields.
  if (fields.status()) read_action_kind_fields(fields, action);
  return done(fields, std::move(action));
}

Result<StateDef> read_state(const JsonValue& value) {
  auto object = JsonObject::open(value, "a state");
  if (!object) return fail(std::move(object.error()));
  StateDef state;
  JsonFields fields(*object);
  fields.required("id", state.id, json_string)
      .optional("title", state.title, json_string)
      .optional("unit", state.unit, json_string);
  return done(fields, std::move(state));
}

Result<WidgetDef> read_widget(const JsonValue& value) {
  auto object = JsonObject::open(value, "a widget");
  if (!object) return fail(std::move(object.error()));
  WidgetDef widget;
  JsonFields fields(*object);
  fields.required("id", widget.id, json_string)
      .optional("title", widget.title, json_string)
      .required("type", widget.type, name_reader<PkgWidgetType>(widget_type_names))
      .optional("warn", widget.warn, name_reader<PkgWidgetWarn>(widget_warn_names))
      .required("source", widget.source, json_string)
      .optional("format", widget.format, json_string)
      .optional("max", widget.max, json_f64);
  return done(fields, std::move(widget));
}

Result<Rule> read_rule(const JsonValue& value) {
  auto object = JsonObject::open(value, "a rule");
  if (!object) return fail(std::move(object.error()));
  Rule rule;
  JsonFields fields(*object);
  fields.required("id", rule.id, json_string)
      .required("when", rule.when, json_string)
      .optional("if", rule.condition, read_cond)
      .required("do", rule.run, json_string);
  return done(fields, std::move(rule));
}

Result<Manifest> read_manifest(const JsonValue& value) {
  auto object = JsonObject::open(value, "a package manifest");
  if (!object) return fail(std::move(object.error()));
  Manifest manifest;
  JsonFields fields(*object);
  // id and schemaVersion are the only required fields; every other field keeps its default, so an
  // absent list is empty and an absent korrimand requirement leaves minimum_version empty.
  fields.required("id", manifest.id, json_string)
      .required("schemaVersion", manifest.schema_version, json_u32)
      .optional("name", manifest.name, json_string)
      .optional("version", manifest.version, json_string)
      .optional("publisher", manifest.publisher, read_publisher)
      .optional("korrimand", manifest.minimum_version, read_requires)
      .optional("permissions", manifest.permissions, array_of(name_reader<Permission>(permission_names)))
      .optional("dependsOn", manifest.depends_on, array_of(read_dependency))
      .optional("actions", manifest.actions, array_of(read_pkg_action))
      .optional("states", manifest.states, array_of(read_state))
      .optional("widgets", manifest.widgets, array_of(read_widget))
      .optional("rules", manifest.rules, array_of(read_rule));
  return done(fields, std::move(manifest));
}

// Lowercase letters and digits, plus the extra characters given.
bool made_of(std::string_view text, std::string_view extra) {
  // Only ASCII a to z and 0 to 9 pass, plus the characters in extra; an empty text passes, so
  // callers test for emptiness themselves.
  return std::ranges::all_of(text, [extra](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || extra.find(c) != std::string_view::npos;
  });
}

bool is_member_id(std::string_view id) { return !id.empty() && made_of(id, "_"); }

// For example, a.b_c passes, while .a, a. and a..b fail, so no part between dots is empty.
bool is_dotted_path(std::string_view id) {
  return !id.empty() && !id.starts_with('.') && !id.ends_with('.') && id.find("..") == std::string_view::npos &&
         made_of(id, "._");
}

constexpr std::string_view member_id_shape = "lowercase letters, digits and underscores";

// Each member's id first, then that it does not repeat an earlier one, then the rest of it:
// "{noun} id {} in {} is not {shape}", "package {} declares two {noun}s called {}".
template <typename Item>
Status check_members(const Manifest& m, const std::vector<Item>& items, std::string_view noun,
                     bool (*id_ok)(std::string_view), std::string_view shape,
                     const std::function<Status(const Item&)>& check_rest) {
  // Transparent comparison; the second member of insert's result is false when the id was seen
  // before.
  std::set<std::string, std::less<>> seen;
  for (const Item& item : items) {
    // The first failing member ends the check, so a later bad or repeated id is not reported.
    if (!id_ok(item.id)) return fail("{} id {} in {} is not {}", noun, item.id, m.id, shape);
    if (!seen.insert(item.id).second) return fail("package {} declares two {}s called {}", m.id, noun, item.id);
    if (auto checked = check_rest(item); !checked) return checked;
  }
  return {};
}

Status check_schema(const Manifest& m) {
  // Only the exact schema passes. Zero gets the message about an older format, and any other
  // value, which with schema 1 is higher, gets the message about a newer Korrimand.
  if (m.schema_version == manifest_schema) return {};
  return fail("manifest schema {} - this build reads schema {}. {}", m.schema_version, manifest_schema,
              m.schema_version == 0 ? "The package predates this format."
                                    : "The package was written for a newer Korrimand; update this one.");
}

Status check_identity(const Manifest& m) {
  if (!is_package_id(m.id)) {
    return fail(
        "package id {} is not a reverse-domain name - lowercase letters, digits and dashes in two or more "
        "dot-separated parts, e.g. com.example.spotify",
        m.id);
  }
  // Through trim, a name or publisher made only of whitespace counts as missing.
  if (trim(m.name).empty()) return fail("package {} has no name", m.id);
  if (trim(m.publisher).empty()) return fail("package {} names no publisher, and the install prompt shows one", m.id);
  // The package's own version has to parse, unlike minimumVersion and dependency versions, which
  // may be empty.
  if (!parse_version(m.version)) return fail("package {} version {} is not major.minor.patch", m.id, m.version);
  return {};
}

Status check_minimum_version(const Manifest& m) {
  // An empty or whitespace minimum means no requirement; a parsed one above this_korrimand, such
  // as 0.3.0 against 0.2.1, fails.
  if (trim(m.minimum_version).empty()) return {};
  const auto needed = parse_version(m.minimum_version);
  if (!needed) return fail("package {} minimumVersion {} is not a version", m.id, m.minimum_version);
  if (*needed > *parse_version(this_korrimand)) {
    return fail("package {} needs Korrimand {} and this is {}", m.id, m.minimum_version, this_korrimand);
  }
  return {};
}

Status check_dependencies(const Manifest& m) {
  for (const Dependency& dependency : m.depends_on) {
    if (!is_package_id(dependency.id)) {
      return fail("package {} depends on {}, which is not a package id", m.id, dependency.id);
    }
    if (dependency.id == m.id) return fail("package {} depends on itself", m.id);
    // An empty version means any version; only a non-empty one has to parse.
    const auto wanted = dependency.version.value_or("");
    if (!wanted.empty() && !parse_version(wanted)) {
      return fail("package {} needs {} {}, which is not major.minor.patch", m.id, dependency.id, wanted);
    }
  }
  return {};
}

Status check_actions(const Manifest& m) {
  return check_members<PkgAction>(
      m, m.actions, "action", is_member_id, member_id_shape, [&m](const PkgAction& action) -> Status {
        if (action.kind == PkgActionKind::http) {
          // For http actions the url and method go through check_web_request first, and its error
          // is wrapped with the action's full name, package.action.
          if (auto request = check_web_request(action.url, action.method); !request) {
            return fail(wrap(request.error(), fmt::format("action {}.{}", m.id, action.id)));
          }
        }
        const auto needed = permission_needed(action.kind);
        // notify, the only kind with no permission, passes; the others need their permission
        // listed in the manifest, so a shell action needs process.launch.
        if (!needed || asks_for(m, *needed)) return {};
        return fail("action {}.{} needs the {} permission and package {} does not ask for it", m.id, action.id,
                    permission_name(*needed), m.id);
      });
}

Status check_states(const Manifest& m) {
  // States have dotted ids, and nothing past the id is checked.
  return check_members<StateDef>(m, m.states, "state", is_dotted_path,
                                 "a dotted path of lowercase letters, digits and underscores",
                                 [](const StateDef&) -> Status { return {}; });
}

Status check_widgets(const Manifest& m) {
  return check_members<WidgetDef>(
      m, m.widgets, "widget", is_member_id, member_id_shape, [&m](const WidgetDef& widget) -> Status {
        if (trim(widget.source).empty()) return fail("widget {}.{} names no source to draw", m.id, widget.id);
        // Written as not-greater-than-zero so that a NaN max fails along with zero and negatives.
        if (!(widget.max > 0)) {
          return fail("widget {}.{} fills its meter at {} - that has to be above zero", m.id, widget.id, widget.max);
        }
        return {};
      });
}

// The `field` conditions of a rule, through `all`, `any` and `not`.
Status check_fields(const Cond& cond, const Manifest& m, const Rule& rule) {
  // Only field conditions are tested here; every type recurses into its conditions list, and not
  // also into its single condition.
  if (cond.type == CondType::field) {
    if (trim(cond.field).empty()) return fail("rule {}.{} has a condition on no field at all", m.id, rule.id);
    // A field test may set is or contains, but not both; setting neither passes here.
    if (!cond.field_is.empty() && !cond.contains.empty()) {
      return fail("rule {}.{} tests both `is` and `contains`; pick one", m.id, rule.id);
    }
  }
  for (const Cond& part : cond.conditions) {
    if (auto checked = check_fields(part, m, rule); !checked) return checked;
  }
  // This runs after check_condition_shape in check_rule, and it dereferences the child of a not
  // condition.
  if (cond.type == CondType::not_) return check_fields(*cond.condition, m, rule);
  return {};
}

// A rule past its id: the event, the capability, the condition.
Status check_rule(const Manifest& m, const Rule& rule) {
  // The event must match one of package_event_names exactly, and the failure lists them all,
  // joined with commas.
  if (std::ranges::find(package_event_names, rule.when) == package_event_names.end()) {
    return fail("rule {}.{} waits on {}, which nothing raises. The events are: {}", m.id, rule.id, rule.when,
                fmt::join(package_event_names, ", "));
  }
  if (trim(rule.run).empty()) return fail("rule {}.{} names no capability to run", m.id, rule.id);
  if (!rule.condition) return {};
  // The structural check on the condition comes first, with its error wrapped with package.rule,
  // and the field checks follow.
  if (auto shape = check_condition_shape(*rule.condition); !shape) {
    return fail(wrap(shape.error(), fmt::format("rule {}.{}", m.id, rule.id)));
  }
  return check_fields(*rule.condition, m, rule);
}

Status check_rules(const Manifest& m) {
  // Any rule at all needs the automation permission; this is checked once, before the rules are
  // checked one by one.
  if (!m.rules.empty() && !asks_for(m, Permission::automation)) {
    return fail(
        "package {} declares {} rule(s) and does not ask for the automation permission - a rule runs an action "
        "with nobody pressing anything",
        m.id, m.rules.size());
  }
  return check_members<Rule>(m, m.rules, "rule", is_member_id, member_id_shape,
                             [&m](const Rule& rule) { return check_rule(m, rule); });
}

Status validate(const Manifest& m) {
  // The checks run in this order and the first failure is returned, so a wrong schema is reported
  // before anything else.
  for (const auto& check : {check_schema, check_identity, check_minimum_version, check_dependencies, check_actions,
                            check_states, check_widgets, check_rules}) {
    if (auto checked = check(m); !checked) return checked;
  }
  return {};
}

}  // namespace

// Indexes permission_names by the enumerator's value, which works only while the table follows the
// enum's order.
std::string_view permission_name(Permission permission) { return permission_names[static_cast<std::size_t>(permission)]; }

std::string_view permission_description(Permission permission) {
  switch (permission) {
    case Permission::network: return "send requests to the internet";
    case Permission::process_launch: return "start programs and open links";
    case Permission::automation: return "act on its own, without you pressing anything";
  }
  return {};
}

std::optional<Permission> permission_needed(PkgActionKind kind) {
  switch (kind) {
    case PkgActionKind::url:
    case PkgActionKind::launch:
    case PkgActionKind::shell: return Permission::process_launch;
    case PkgActionKind::http: return Permission::network;
    case PkgActionKind::notify: return std::nullopt;
  }
  return std::nullopt;
}

// Returns a reference into the record, valid as long as the action is.
const std::string& display_title(const PkgAction& action) { return action.title.empty() ? action.id : action.title; }
const std::string& display_title(const WidgetDef& widget) { return widget.title.empty() ? widget.id : widget.title; }

bool asks_for(const Manifest& manifest, Permission permission) {
  return std::ranges::find(manifest.permissions, permission) != manifest.permissions.end();
}

bool is_package_id(std::string_view text) {
  // Each piece between dots must be non-empty and made of lowercase letters, digits or dashes, and
  // there must be at least two pieces: com.example passes, and com fails.
  const auto parts = split(text, '.');
  return parts.size() >= 2 &&
         std::ranges::all_of(parts, [](std::string_view part) { return !part.empty() && made_of(part, "-"); });
}

Result<Manifest> parse_manifest(std::string_view text, std::string_view path) {
  auto document = parse_json(text);
  // A JSON syntax error takes the same path as a read error, so both are wrapped with the path;
  // validation errors are returned as they are and name the package id instead.
  auto manifest = document ? read_manifest(*document) : Result<Manifest>(std::unexpected(document.error()));
  if (!manifest) return fail(wrap(std::move(manifest.error()), fmt::format("{} is not a Korrimand manifest", path)));
  if (auto valid = validate(*manifest); !valid) return fail(std::move(valid.error()));
  return manifest;
}

Result<std::string> read_manifest_text(const std::filesystem::path& path) {
  const auto name = utf8_of(path);
  std::error_code size_error;
  const auto size = std::filesystem::file_size(path, size_error);
  auto refuse_size = [&name] {
    return fail("reading {}: larger than {} bytes, which no package manifest is", name, max_manifest_bytes);
  };
  // A file reported as over the limit is refused before reading; when its size can't be taken, the
  // read still goes ahead, with the same limit passed to read_file.
  if (!size_error && size > max_manifest_bytes) return refuse_size();
  return context(platform::read_file(path, max_manifest_bytes), "reading {}", name);
}

Result<Manifest> load_manifest(const std::filesystem::path& path) {
  auto text = read_manifest_text(path);
  if (!text) return fail(std::move(text.error()));
  return parse_manifest(*text, utf8_of(path));
}

}  // namespace korrimand
