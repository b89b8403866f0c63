/*
 * Checks package manifests. parse_manifest reads JSON text under a display name into a Manifest or
 * an error. Reader errors cover types, required fields and unknown kinds; rule refusals run in a
 * fixed order, and only the first broken rule is reported. Cases start from a valid manifest built
 * by the package fixtures and change it in one place. load_manifest adds reading from a file, with
 * a size cap and the OS words for a missing file or a folder in the way.
 */
#include "packages/manifest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "base/json_document.h"
#include "base/utf8_path.h"
#include "packages/package_fixtures.h"
#include "support/os_words.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A valid manifest that each case changes in one place.
const json valid_manifest = test::package_json("com.example.lights");

// A null in the patch stands for a missing key: "no name" and "no publisher" expect the same words
// as blank values.
std::string patched_manifest(const json& patch) {
  return test::package_text("com.example.lights", patch);
}

// The message of the first check the text breaks, or "" when it is a valid manifest.
std::string manifest_verdict(std::string_view text) {
  // The name given here is the one every reader error opens with.
  const auto manifest = parse_manifest(text, "lights.korrimand");
  return manifest ? std::string() : manifest.error().render();
}

// The smallest valid action; notify needs no permission.
json notify_action(std::string_view id) {
  return {{"id", id}, {"type", "notify"}, {"body", "hi"}};
}
// An arc widget drawing from one of the package's states.
json arc_widget(std::string_view id) {
  return {{"id", id}, {"type", "arc"}, {"source", "com.example.lights.level"}};
}
// A rule on an event that exists, running a capability named by its full id.
json greet_rule(std::string_view id) {
  return {{"id", id}, {"when", "application.changed"}, {"do", "com.example.lights.wave"}};
}

// Rules need the automation permission; the one rule carries `condition` when it is given.
json rule_patch(json rule, const json& condition = nullptr) {
  // A null condition leaves the rule without an "if".
  if (!condition.is_null()) rule["if"] = condition;
  return {{"permissions", {"automation"}}, {"rules", {rule}}};
}

// A leaf that passes every check, used to build deep and wide conditions.
const json app_leaf = {{"type", "app_is"}, {"app", "code.exe"}};

// `leaf` inside `levels` conditions of `kind` ("all", "any" or "not").
json nested_condition(std::string_view kind, int levels, json leaf = app_leaf) {
  // Each pass wraps the leaf once: "not" takes one "condition", while "all" and "any" take a
  // "conditions" array. levels wrappers over the leaf make a depth of levels + 1, so
  // nested_condition("all", 3) is the 4-deep case that still passes.
  for (int level = 0; level < levels; ++level) {
    leaf = kind == "not" ? json{{"type", "not"}, {"condition", leaf}}
                         : json{{"type", kind}, {"conditions", json::array({leaf})}};
  }
  return leaf;
}

// An `any` of `leaves` app conditions, plus `extra` when it is given.
json wide_condition(int leaves, const json& extra = nullptr) {
  // The part count takes in every node, including the any itself. So 31 leaves make 32 parts and
  // pass, 32 make 33 and fail, and 30 leaves plus not(leaf) come to 30 + 2 + 1 = 33.
  json parts = json::array();
  for (int leaf = 0; leaf < leaves; ++leaf) parts.push_back(app_leaf);
  if (!extra.is_null()) parts.push_back(extra);
  return {{"type", "any"}, {"conditions", parts}};
}

// Every refused package id gets these words, whatever part of the rule it broke.
std::string id_refusal(std::string_view id) {
  return fmt::format(
      "package id {} is not a reverse-domain name - lowercase letters, digits and dashes in two or more dot-separated "
      "parts, e.g. com.example.spotify",
      id);
}

// Every unknown-event refusal lists the events in this order.
const std::string all_events =
    "korrimand.started, device.connected, device.disconnected, application.changed, deck.changed, button.pressed";

// what names the case in failure output; patch is applied to the valid manifest before checking.
struct ManifestCase {
  std::string what;
  json patch;
  std::string expected;  ///< the refusal, or "" for a manifest that passes
};

// Each case is checked alone. Ids need two or more dot-separated parts of lowercase letters,
// digits and dashes, so underscores, slashes, capitals, empty parts and an embedded NUL are all
// refused. Names and publishers made only of blanks count as missing. A package version is trimmed
// as parse_version does, and a missing one shows as empty in the words.
TEST(ManifestChecks, EveryRuleRefusesWithItsOwnWords) {
  // Passing the length keeps the NUL and the "mple" after it; built from the literal alone, the
  // string would end at the NUL.
  const std::string nul_id("com.exa\0mple", 12);
  // A field name of one space counts as blank.
  const json blank_field = {{"type", "field"}, {"field", " "}};
  const ManifestCase cases[] = {
      {"schema 0",
       {{"schemaVersion", 0}},
       "manifest schema 0 - this build reads schema 1. The package predates this format."},
      {"schema 2",
       {{"schemaVersion", 2}},
       "manifest schema 2 - this build reads schema 1. The package was written for a newer Korrimand; update this "
       "one."},

      {"one part", {{"id", "lights"}}, id_refusal("lights")},
      {"empty part", {{"id", "com..lights"}}, id_refusal("com..lights")},
      {"empty last part", {{"id", "com.example."}}, id_refusal("com.example.")},
      {"empty id", {{"id", ""}}, id_refusal("")},
      {"upper case", {{"id", "com.Example.lights"}}, id_refusal("com.Example.lights")},
      {"slash", {{"id", "com.example/lights"}}, id_refusal("com.example/lights")},
      {"backslash", {{"id", "com.example\\lights"}}, id_refusal("com.example\\lights")},
      {"dot dot", {{"id", "../com.x"}}, id_refusal("../com.x")},
      {"NUL", {{"id", nul_id}}, id_refusal(nul_id)},
      {"underscore", {{"id", "com.my_lights"}}, id_refusal("com.my_lights")},
      {"dashes pass", {{"id", "com.my-company.lights-2"}}, ""},

      {"blank name", {{"name", " \t"}}, "package com.example.lights has no name"},
      {"no name", {{"name", nullptr}}, "package com.example.lights has no name"},
      {"blank publisher",
       {{"publisher", {{"name", "  "}}}},
       "package com.example.lights names no publisher, and the install prompt shows one"},
      {"no publisher",
       {{"publisher", nullptr}},
       "package com.example.lights names no publisher, and the install prompt shows one"},

      {"version of two parts", {{"version", "1.2"}}, "package com.example.lights version 1.2 is not major.minor.patch"},
      {"version of four parts",
       {{"version", "1.2.3.4"}},
       "package com.example.lights version 1.2.3.4 is not major.minor.patch"},
      {"version part above 255",
       {{"version", "1.256.0"}},
       "package com.example.lights version 1.256.0 is not major.minor.patch"},
      {"no version", {{"version", nullptr}}, "package com.example.lights version  is not major.minor.patch"},
      {"blanks around a version", {{"version", " 1.2.3\n"}}, ""},

      {"minimum equal", {{"korrimand", {{"minimumVersion", "0.2.1"}}}}, ""},
      {"minimum blank", {{"korrimand", {{"minimumVersion", "  "}}}}, ""},
      {"minimum 0.3.0",
       {{"korrimand", {{"minimumVersion", "0.3.0"}}}},
       "package com.example.lights needs Korrimand 0.3.0 and this is 0.2.1"},
      {"minimum 1.0.0",
       {{"korrimand", {{"minimumVersion", "1.0.0"}}}},
       "package com.example.lights needs Korrimand 1.0.0 and this is 0.2.1"},
      {"minimum 0.10.0",
       {{"korrimand", {{"minimumVersion", "0.10.0"}}}},
       "package com.example.lights needs Korrimand 0.10.0 and this is 0.2.1"},
      {"minimum not a version",
       {{"korrimand", {{"minimumVersion", "soon"}}}},
       "package com.example.lights minimumVersion soon is not a version"},

      {"dependency id",
       {{"dependsOn", {{{"id", "weather"}}}}},
       "package com.example.lights depends on weather, which is not a package id"},
      {"dependency on itself",
       {{"dependsOn", {{{"id", "com.example.weather"}}, {{"id", "com.example.lights"}}}}},
       "package com.example.lights depends on itself"},
      {"dependency version",
       {{"dependsOn", {{{"id", "com.example.weather"}, {"version", "2"}}}}},
       "package com.example.lights needs com.example.weather 2, which is not major.minor.patch"},
      {"dependency of any version", {{"dependsOn", {{{"id", "com.example.weather"}, {"version", ""}}}}}, ""},

      {"action id upper case",
       {{"actions", {notify_action("Wave")}}},
       "action id Wave in com.example.lights is not lowercase letters, digits and underscores"},
      {"action id with a dash",
       {{"actions", {notify_action("say-hi")}}},
       "action id say-hi in com.example.lights is not lowercase letters, digits and underscores"},
      {"action id empty",
       {{"actions", {notify_action("")}}},
       "action id  in com.example.lights is not lowercase letters, digits and underscores"},
      {"action ids repeated",
       {{"actions", {notify_action("say_hi2"), notify_action("say_hi2")}}},
       "package com.example.lights declares two actions called say_hi2"},
      {"repeat before permission",
       {{"actions", {notify_action("open"), {{"id", "open"}, {"type", "url"}, {"url", "https://x.example"}}}}},
       "package com.example.lights declares two actions called open"},
      {"notify needs nothing", {{"actions", {notify_action("wave")}}}, ""},
      {"url without process.launch",
       {{"permissions", {"network"}}, {"actions", {{{"id", "open"}, {"type", "url"}, {"url", "https://x.example"}}}}},
       "action com.example.lights.open needs the process.launch permission and package com.example.lights does not "
       "ask for it"},
      {"launch without process.launch",
       {{"actions", {{{"id", "run"}, {"type", "launch"}, {"path", "notepad.exe"}}}}},
       "action com.example.lights.run needs the process.launch permission and package com.example.lights does not "
       "ask for it"},
      {"shell without process.launch",
       {{"actions", {{{"id", "run"}, {"type", "shell"}, {"command", "dir"}}}}},
       "action com.example.lights.run needs the process.launch permission and package com.example.lights does not "
       "ask for it"},
      {"http without network",
       {{"permissions", {"process.launch", "automation"}},
        {"actions", {{{"id", "ping"}, {"type", "http"}, {"url", "https://x.example"}}}}},
       "action com.example.lights.ping needs the network permission and package com.example.lights does not ask for "
       "it"},
      {"http to gopher",
       {{"permissions", {"network"}},
        {"actions", {{{"id", "ping"}, {"type", "http"}, {"url", "gopher://127.0.0.1:6379/_SET"}}}}},
       "action com.example.lights.ping: refusing to request gopher://127.0.0.1:6379/_SET: only http:// and https:// "
       "addresses are requested"},
      {"http to a file",
       {{"permissions", {"network"}}, {"actions", {{{"id", "ping"}, {"type", "http"}, {"url", "file:///etc/hostname"}}}}},
       "action com.example.lights.ping: refusing to request file:///etc/hostname: only http:// and https:// addresses "
       "are requested"},
      {"http method with a second request line",
       {{"permissions", {"network"}},
        {"actions", {{{"id", "ping"}, {"type", "http"}, {"url", "http://127.0.0.1/"}, {"method", "GET\r\nSET k v"}}}}},
       "action com.example.lights.ping: refusing to send the method GET\r\nSET k v: a method is one word of letters, "
       "digits and !#$%&'*+-.^_`|~"},
      {"http with network",
       {{"permissions", {"network"}},
        {"actions", {{{"id", "ping"}, {"type", "http"}, {"url", "http://127.0.0.1:8123/api"}, {"method", "POST"}}}}},
       ""},
      {"url with process.launch",
       {{"permissions", {"process.launch"}}, {"actions", {{{"id", "open"}, {"type", "url"}, {"url", "x"}}}}},
       ""},

      {"state id of dotted parts", {{"states", {{{"id", "room.light_level"}}}}}, ""},
      {"state id starting with a dot",
       {{"states", {{{"id", ".level"}}}}},
       "state id .level in com.example.lights is not a dotted path of lowercase letters, digits and underscores"},
      {"state id ending with a dot",
       {{"states", {{{"id", "level."}}}}},
       "state id level. in com.example.lights is not a dotted path of lowercase letters, digits and underscores"},
      {"state id with two dots",
       {{"states", {{{"id", "room..level"}}}}},
       "state id room..level in com.example.lights is not a dotted path of lowercase letters, digits and underscores"},
      {"state id with a dash",
       {{"states", {{{"id", "room-level"}}}}},
       "state id room-level in com.example.lights is not a dotted path of lowercase letters, digits and underscores"},
      {"state id empty",
       {{"states", {{{"id", ""}}}}},
       "state id  in com.example.lights is not a dotted path of lowercase letters, digits and underscores"},
      {"state ids repeated",
       {{"states", {{{"id", "level"}}, {{"id", "level"}, {"unit", "%"}}}}},
       "package com.example.lights declares two states called level"},

      {"widget id",
       {{"widgets", {arc_widget("Gauge")}}},
       "widget id Gauge in com.example.lights is not lowercase letters, digits and underscores"},
      {"widget ids repeated",
       {{"widgets", {arc_widget("gauge"), arc_widget("gauge")}}},
       "package com.example.lights declares two widgets called gauge"},
      {"repeat before source",
       {{"widgets", {arc_widget("gauge"), {{"id", "gauge"}, {"type", "text"}, {"source", " "}}}}},
       "package com.example.lights declares two widgets called gauge"},
      {"blank source",
       {{"widgets", {{{"id", "gauge"}, {"type", "arc"}, {"source", " \t"}}}}},
       "widget com.example.lights.gauge names no source to draw"},
      {"max 0",
       {{"widgets", {{{"id", "gauge"}, {"type", "arc"}, {"source", "s"}, {"max", 0}}}}},
       "widget com.example.lights.gauge fills its meter at 0 - that has to be above zero"},
      {"max -1",
       {{"widgets", {{{"id", "gauge"}, {"type", "arc"}, {"source", "s"}, {"max", -1}}}}},
       "widget com.example.lights.gauge fills its meter at -1 - that has to be above zero"},
      {"max a little above 0",
       {{"widgets", {{{"id", "gauge"}, {"type", "arc"}, {"source", "s"}, {"max", 0.001}}}}},
       ""},

      {"rules without automation",
       {{"permissions", {"network"}}, {"rules", {greet_rule("greet"), greet_rule("part")}}},
       "package com.example.lights declares 2 rule(s) and does not ask for the automation permission - a rule runs "
       "an action with nobody pressing anything"},
      {"rule id", rule_patch(greet_rule("Greet")),
       "rule id Greet in com.example.lights is not lowercase letters, digits and underscores"},
      {"rule ids repeated",
       {{"permissions", {"automation"}},
        {"rules", {greet_rule("greet"), {{"id", "greet"}, {"when", "x"}, {"do", ""}}}}},
       "package com.example.lights declares two rules called greet"},
      {"near miss of an event", rule_patch({{"id", "greet"}, {"when", "application.change"}, {"do", "x.y"}}),
       "rule com.example.lights.greet waits on application.change, which nothing raises. The events are: " +
           all_events},
      {"event in other case", rule_patch({{"id", "greet"}, {"when", "Button.Pressed"}, {"do", "x.y"}}),
       "rule com.example.lights.greet waits on Button.Pressed, which nothing raises. The events are: " + all_events},
      {"blank do", rule_patch({{"id", "greet"}, {"when", "deck.changed"}, {"do", "  "}}),
       "rule com.example.lights.greet names no capability to run"},
      {"do naming nothing installed", rule_patch({{"id", "greet"}, {"when", "deck.changed"}, {"do", "x"}}), ""},

      {"depth 4", rule_patch(greet_rule("greet"), nested_condition("all", 3)), ""},
      {"depth 4 of empty all",
       rule_patch(greet_rule("greet"), nested_condition("all", 3, {{"type", "all"}, {"conditions", json::array()}})),
       ""},
      {"depth 5", rule_patch(greet_rule("greet"), nested_condition("all", 4)),
       "rule com.example.lights.greet: a condition nested more than 4 deep is not readable"},
      {"not counts as a level", rule_patch(greet_rule("greet"), nested_condition("any", 2, nested_condition("not", 2))),
       "rule com.example.lights.greet: a condition nested more than 4 deep is not readable"},
      {"32 parts", rule_patch(greet_rule("greet"), wide_condition(31)), ""},
      {"33 parts", rule_patch(greet_rule("greet"), wide_condition(32)),
       "rule com.example.lights.greet: a condition of more than 32 parts is not readable"},
      {"not counts as a part", rule_patch(greet_rule("greet"), wide_condition(30, nested_condition("not", 1))),
       "rule com.example.lights.greet: a condition of more than 32 parts is not readable"},
      {"limits before fields", rule_patch(greet_rule("greet"), nested_condition("all", 4, blank_field)),
       "rule com.example.lights.greet: a condition nested more than 4 deep is not readable"},
      {"field blank", rule_patch(greet_rule("greet"), blank_field),
       "rule com.example.lights.greet has a condition on no field at all"},
      {"field blank under any and not",
       rule_patch(greet_rule("greet"), wide_condition(2, nested_condition("not", 1, blank_field))),
       "rule com.example.lights.greet has a condition on no field at all"},
      {"both is and contains",
       rule_patch(
           greet_rule("greet"),
           nested_condition("all", 1, {{"type", "field"}, {"field", "process"}, {"is", "a"}, {"contains", "b"}})),
       "rule com.example.lights.greet tests both `is` and `contains`; pick one"},
      {"field with neither", rule_patch(greet_rule("greet"), {{"type", "field"}, {"field", "title"}}), ""},
  };
  // State ids are dotted paths with no empty part. Widget repeats are found before the source
  // check, and max must be above zero, with 0.001 being enough. Rules need automation, and the
  // refusal counts them. Events must match exactly, case included. A blank do is refused, but one
  // naming nothing installed passes. Depth and part limits are found before field checks, and a
  // blank field is found even under any and not. A field test may use is or contains, or neither,
  // but not both.
  for (const auto& c : cases) EXPECT_EQ(manifest_verdict(patched_manifest(c.patch)), c.expected) << c.what;
}

// One manifest that breaks every rule, mended one rule at a time: each check speaks in its turn.
TEST(ManifestChecks, RunInTheirFixedOrder) {
  // The manifest starts with no name and no publisher and breaks every other rule once. Its
  // dependency on com.example.lights only becomes a dependency on itself after the id is mended to
  // that value.
  json manifest = {
      {"id", "Lights"},
      {"schemaVersion", 0},
      {"version", "1"},
      {"korrimand", {{"minimumVersion", "9.0.0"}}},
      {"dependsOn", {{{"id", "com.example.lights"}}}},
      {"actions", {{{"id", "open"}, {"type", "url"}, {"url", "https://x.example"}}}},
      {"states", {{{"id", ".x"}}}},
      {"widgets", {{{"id", "w"}, {"type", "arc"}, {"source", ""}}}},
      {"rules", {{{"id", "r"}, {"when", "never"}, {"do", "x.y"}}}},
  };
  // Each step pairs the refusal expected now with the patch that mends it. A null in a merge patch
  // removes the key, and an array is replaced whole, which is why the last permission step names
  // process.launch again.
  const std::pair<std::string, json> steps[] = {
      {"manifest schema 0 - this build reads schema 1. The package predates this format.", {{"schemaVersion", 1}}},
      {id_refusal("Lights"), {{"id", "com.example.lights"}}},
      {"package com.example.lights has no name", {{"name", "Lights"}}},
      {"package com.example.lights names no publisher, and the install prompt shows one",
       {{"publisher", {{"name", "Example"}}}}},
      {"package com.example.lights version 1 is not major.minor.patch", {{"version", "1.0.0"}}},
      {"package com.example.lights needs Korrimand 9.0.0 and this is 0.2.1", {{"korrimand", nullptr}}},
      {"package com.example.lights depends on itself", {{"dependsOn", nullptr}}},
      {"action com.example.lights.open needs the process.launch permission and package com.example.lights does not "
       "ask for it",
       {{"permissions", {"process.launch"}}}},
      {"state id .x in com.example.lights is not a dotted path of lowercase letters, digits and underscores",
       {{"states", nullptr}}},
      {"widget com.example.lights.w names no source to draw", {{"widgets", nullptr}}},
      {"package com.example.lights declares 1 rule(s) and does not ask for the automation permission - a rule runs "
       "an action with nobody pressing anything",
       {{"permissions", {"process.launch", "automation"}}}},
      {"rule com.example.lights.r waits on never, which nothing raises. The events are: " + all_events,
       {{"rules", nullptr}}},
  };
  for (const auto& [expected, mend] : steps) {
    // Checked before the mend, so each message has to be the first rule still broken.
    EXPECT_EQ(manifest_verdict(manifest.dump()), expected);
    manifest.merge_patch(mend);
  }
  // With every rule mended, nothing is left to refuse.
  EXPECT_EQ(manifest_verdict(manifest.dump()), "");
}

// Text that is not a well-formed manifest fails in the reader, and its error keeps the reader's
// own words with a line and column.
TEST(ManifestReader, KeepsThePathAndTheReadersWordsForTextThatIsNoManifest) {
  const std::string head = R"({"id": "com.example.lights", "schemaVersion": 1, "name": "L", "version": "1.0.0", )";
  // An object holding json_max_depth nested arrays, which the reader refuses at its recursion
  // limit.
  std::string deep = R"({"id": "com.a.b", "schemaVersion": 1, "x": )";
  deep += std::string(json_max_depth, '[') + std::string(json_max_depth, ']') + "}";
  // The cases cover empty text, a value that is not an object, and missing or repeated known
  // fields. They also cover a schemaVersion outside an unsigned 32-bit integer or written as a
  // float, a byte that is not UTF-8, and nesting that is too deep. Then come values outside the
  // known permission, action, widget, warn and condition kinds, a max that is a string or out of
  // range, and the fields each action kind, each rule and each dependency must have.
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[]", "invalid type: sequence, expected a package manifest at line 1 column 2"},
      {R"({"schemaVersion": 1})", "missing field `id` at line 1 column 20"},
      {R"({"id": "com.a.b"})", "missing field `schemaVersion` at line 1 column 17"},
      {R"({"id": "com.a.b", "schemaVersion": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 37"},
      {R"({"id": "com.a.b", "schemaVersion": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 45"},
      {R"({"id": "com.a.b", "schemaVersion": 1.0})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 38"},
      {R"({"id": "com.a.b", "id": "com.a.c", "schemaVersion": 1})", "duplicate field `id` at line 1 column 22"},
      {"{\"id\": \"com.a.b\", \"schemaVersion\": 1, \"name\": \"\xff\"}",
       "invalid unicode code point at line 1 column 48"},
      {deep, "recursion limit exceeded at line 1 column 171"},
      {head + R"("permissions": ["admin"]})",
       "unknown variant `admin`, expected one of `network`, `process.launch`, `automation` at line 1 column 105"},
      {head + R"("actions": [{"id": "a", "type": "mail"}]})",
       "unknown variant `mail`, expected one of `url`, `notify`, `launch`, `shell`, `http` at line 1 column 120"},
      {head + R"("actions": [{"id": "a", "type": "url"}]})", "missing field `url` at line 1 column 120"},
      {head + R"("actions": [{"id": "a", "type": "launch", "args": []}]})",
       "missing field `path` at line 1 column 135"},
      {head + R"("actions": [{"id": "a", "type": "notify", "body": "x", "body": "y"}]})",
       "duplicate field `body` at line 1 column 143"},
      {head + R"("widgets": [{"id": "w", "type": "dial", "source": "s"}]})",
       "unknown variant `dial`, expected one of `arc`, `spark`, `metric`, `text`, `progress`, `status` at line 1 "
       "column 120"},
      {head + R"("widgets": [{"id": "w", "type": "arc", "source": "s", "warn": "always"}]})",
       "unknown variant `always`, expected one of `high`, `low`, `never` at line 1 column 152"},
      {head + R"("widgets": [{"id": "w", "type": "arc", "source": "s", "max": "100"}]})",
       "invalid type: string \"100\", expected f64 at line 1 column 148"},
      {head + R"("widgets": [{"id": "w", "type": "arc", "source": "s", "max": 1e999}]})",
       "number out of range at line 1 column 148"},
      {head + R"("rules": [{"id": "r", "when": "deck.changed"}]})", "missing field `do` at line 1 column 127"},
      {head + R"("rules": [{"id": "r", "when": "deck.changed", "do": "a.b", "if": {"type": "sometimes"}}]})",
       "unknown variant `sometimes`, expected one of `meeting_within`, `title_contains`, `app_is`, `state`, "
       "`time_between`, `field`, `all`, `any`, `not` at line 1 column 167"},
      {head + R"("dependsOn": [{"version": "1.0.0"}]})", "missing field `id` at line 1 column 116"},
  };
  for (const auto& [text, expected] : cases) {
    // The display name passed to parse_manifest opens every reader error.
    EXPECT_EQ(manifest_verdict(text), "lights.korrimand is not a Korrimand manifest: " + expected) << text;
  }
}

TEST(ManifestReader, IgnoresUnknownKeysAndGivesTheDefaults) {
  // The fixture's minimal manifest: the publisher object reads as its name alone, and every other
  // field takes its default.
  const auto minimal = parse_manifest(valid_manifest.dump(), "m");
  ASSERT_TRUE(minimal) << minimal.error().render();
  EXPECT_EQ(*minimal, (Manifest{.id = "com.example.lights",
                                .schema_version = 1,
                                .name = "Lights",
                                .version = "1.2.0",
                                .publisher = "Example"}));

  // Keys the reader does not know, such as homepage, note and icon, do not stop the read.
  const json fuller = {
      {"homepage", "https://lights.example"},
      {"permissions", {"automation", "network", "automation"}},
      {"dependsOn", {{{"id", "com.example.weather"}, {"note", 1}}}},
      {"actions", {{{"id", "wave"}, {"type", "notify"}, {"body", "hi"}, {"icon", "x"}}}},
      {"states", {{{"id", "level"}}}},
      {"widgets", {{{"id", "gauge"}, {"type", "arc"}, {"source", "com.example.lights.level"}}}},
      {"rules", {{{"id", "greet"}, {"when", "korrimand.started"}, {"do", "com.example.lights.wave"}}}},
  };
  const auto read = parse_manifest(patched_manifest(fuller), "m");
  ASSERT_TRUE(read) << read.error().render();
  // Repeated permissions are kept, in the order written.
  EXPECT_EQ(read->permissions,
            (std::vector<Permission>{Permission::automation, Permission::network, Permission::automation}));
  // A dependency with no version reads as nullopt, not as empty text.
  EXPECT_EQ(read->depends_on, (std::vector<Dependency>{{"com.example.weather", std::nullopt}}));
  EXPECT_EQ(read->actions, (std::vector<PkgAction>{{.id = "wave", .kind = PkgActionKind::notify, .body = "hi"}}));
  // With no title given, an action's title is its id.
  EXPECT_EQ(display_title(read->actions[0]), "wave");
  // The two state fields after the id default to empty.
  EXPECT_EQ(read->states, (std::vector<StateDef>{{"level", "", ""}}));
  // An arc widget defaults to warn high, format "{value}" and max 100.
  EXPECT_EQ(read->widgets, (std::vector<WidgetDef>{{.id = "gauge",
                                                    .type = PkgWidgetType::arc,
                                                    .warn = PkgWidgetWarn::high,
                                                    .source = "com.example.lights.level",
                                                    .format = "{value}",
                                                    .max = 100}}));
  // A rule with no "if" reads its condition as nullopt.
  EXPECT_EQ(read->rules, (std::vector<Rule>{{"greet", "korrimand.started", std::nullopt, "com.example.lights.wave"}}));

  // Keys the reader does not know may even repeat.
  EXPECT_EQ(manifest_verdict(R"({"x": 1, "x": 2, "id": "com.a.b", "schemaVersion": 1, "name": "A", "version": "1.0.0",
                                 "publisher": {"name": "B", "name2": 1}})"),
            "");
}

TEST(ManifestFile, IsReadWholeUpToItsSizeLimit) {
  test::ScratchDir scratch;
  const auto at = [&scratch](std::string_view name) { return scratch.path() / name; };
  const std::string text = valid_manifest.dump();
  // Padded with trailing spaces to exactly max_manifest_bytes, the file still reads.
  scratch.write("fits.korrimand", text + std::string(max_manifest_bytes - text.size(), ' '));
  const auto fits = load_manifest(at("fits.korrimand"));
  ASSERT_TRUE(fits) << fits.error().render();
  EXPECT_EQ(fits->id, "com.example.lights");

  // The valid text is still at the front: only the size speaks against these files.
  scratch.write("over.korrimand", text + std::string(max_manifest_bytes + 1 - text.size(), ' '));
  // resize_file grows the file to 50 MiB with zero bytes after the valid text; it gets the same
  // size refusal as the file one byte over the limit.
  scratch.write("huge.korrimand", text);
  fs::resize_file(at("huge.korrimand"), 50u << 20u);
  for (const auto* name : {"over.korrimand", "huge.korrimand"}) {
    EXPECT_EQ(load_manifest(at(name)).error().render(),
              fmt::format("reading {}: larger than 1048576 bytes, which no package manifest is", utf8_of(at(name))));
  }

  // A missing file and a folder each give the path followed by the OS's own words.
  EXPECT_EQ(load_manifest(at("none.korrimand")).error().render(),
            fmt::format("reading {}: {}", utf8_of(at("none.korrimand")), test::missing_file_words()));
  fs::create_directory(at("folder.korrimand"));
  EXPECT_EQ(load_manifest(at("folder.korrimand")).error().render(),
            fmt::format("reading {}: {}", utf8_of(at("folder.korrimand")), test::folder_in_the_way_words()));
}

}  // namespace
}  // namespace korrimand
